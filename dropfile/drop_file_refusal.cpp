#include "dropfile/drop_file_refusal.h"

namespace aph {

void DropFileTooShort(const std::string& message, double seconds, int colour) {
  throw DropFileRefused{{message}, seconds, true, colour};
}

}  // namespace aph

/*
 * Turns a reader's finding of a short file into the refusal that ends start-up.
 */
#include "dropfile/drop_file_refusal.h"

namespace aph {

void DropFileTooShort(const std::string& message, const std::string& file, double seconds,
                      int colour) {
  throw DropFileRefused{{message}, seconds, true, colour, message + ": " + file + " is too short"};
}

}  // namespace aph

#include "dropfile/dorinfo_def.h"

namespace aph {

void ReadDorInfoDef() {}
void WriteDorInfoDef() {}

}  // namespace aph

#include "dropfile/sfdoors_dat.h"

namespace aph {

void ReadSfDoorsDat() {}
void WriteSfDoorsDat() {}

}  // namespace aph

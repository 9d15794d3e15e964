#include "dropfile/callinfo_bbs.h"

namespace aph {

void ReadCallInfoBbs() {}
void WriteCallInfoBbs() {}

}  // namespace aph

#pragma once

namespace aph {

// CALLINFO.BBS, Wildcat!'s text drop file of 30 lines and up to 6 more; the
// writer always writes 36.
void ReadCallInfoBbs();
void WriteCallInfoBbs();

}  // namespace aph

/*
 * Groups the two PCBoard kinds and resets the session record in place, so references to it stay
 * valid.
 */
#include "dropfile/session_info.h"

namespace aph {

bool IsPcBoardFamily(DropFileKind kind) {
  return kind == DropFileKind::PcBoardSys || kind == DropFileKind::UsersSys;
}

void ResetSession() { Session() = SessionInfo{}; }

}  // namespace aph

#include "dropfile/userinfo_dat.h"

#include <algorithm>
#include <string>

#include "dropfile/door_sys.h"
#include "dropfile/session_info.h"

namespace aph {
namespace {

// Runs `step` with DropFilePath pointing at the DOOR.SYS beside the
// USERINFO.DAT. A failure leaves it pointing there, so that the path and the
// DoorSys kind its reader set still agree if the error trap's pauses end
// the session and write the file back.
void BesideUserInfo(void (*step)()) {
  SessionInfo& session = Session();
  const std::string userInfoPath = session.DropFilePath;
  const size_t tail = std::min<size_t>(userInfoPath.size(), 12);
  session.DropFilePath = userInfoPath.substr(0, userInfoPath.size() - tail) + "DOOR.SYS";
  step();
  session.DropFilePath = userInfoPath;
}

}  // namespace

void ReadUserInfoDat() {
  // The DOOR.SYS beside it is read first, so its failures come first.
  BesideUserInfo(ReadDoorSys);
}

// USERINFO.DAT itself is never rewritten; what it gave goes back through the
// DOOR.SYS.
void WriteUserInfoDat() { BesideUserInfo(WriteDoorSys); }

}  // namespace aph

#include "dropfile/userinfo_dat.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "common/text_trim.h"
#include "dropfile/door_sys.h"
#include "dropfile/line_table.h"
#include "dropfile/session_info.h"

namespace aph {
namespace {

void ReadUserInfoDat();
void WriteUserInfoDat();

}  // namespace

constexpr DropFileFormat kUserInfoDat{
    .name = "USERINFO.DAT",
    .window = 12,
    .kind = DropFileKind::UserInfoDat,
    .read = ReadUserInfoDat,
    .write = WriteUserInfoDat,
    .location = 75,
    .requiredLines = 18,
    .lineCount = 18,
};

namespace {

constexpr int kTimeLeftLine = 8;
constexpr int kConferenceLine = 10;
// Where DOOR.SYS writes the minutes left.
constexpr int kDoorSysTimeLeftLine = 19;

// Nothing is written from this table: the values go back through DOOR.SYS.
using S = SessionInfo;
const std::array<DropLine, kUserInfoDat.lineCount> kLines = {{
    Both(&S::UserName),
    Both(&S::ConnectSpeed),
    {},
    Both(&S::AnsiNgText),
    {},  // Y for an error-correcting connection, blanks around it or not
    {},  // the logon time, then the date
    {},
    Both(&S::TimeLeftAtEntry),
    {},
    Both(&S::LastConference),
    {},
    {},
    {},
    {},
    Both(&S::UserAlias),
    {},
    {},
    {},
}};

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

// The held numbers are kept by DOOR.SYS's lines, which are the ones written
// back: this file's time left replaces that of line 19, held or not, and its
// conference goes on no line.
void KeepHeldForDoorSys(KeptLines& kept) {
  kept.Held.erase(kDoorSysTimeLeftLine);
  auto held = kept.Held.extract(kTimeLeftLine);
  if (held) {
    held.key() = kDoorSysTimeLeftLine;
    kept.Held.insert(std::move(held));
  }
  kept.Held.erase(kConferenceLine);
}

void ReadLines(SessionInfo& session) {
  session.DropFileKind = kUserInfoDat.kind;
  TextReader reader = OpenTextDropFile(session, kUserInfoDat);
  const std::vector<std::string> lines =
      ReadStoredDropLines(session, reader, kLines, 1, kUserInfoDat.lineCount);
  reader.Close();
  session.ErrorCorrected = Trim(lines[4]) == "Y" ? 1 : 0;
  SetLogonTime(session, Trim(lines[5].substr(0, 5)));
  KeepHeldForDoorSys(session.KeptLines);
}

void ReadUserInfoDat() {
  // The DOOR.SYS beside it is read first, so its failures come first.
  BesideUserInfo(kDoorSys.read);
  ReadAtLocation(kUserInfoDat.location, ReadLines);
}

// USERINFO.DAT itself is never rewritten; what it gave goes back through the
// DOOR.SYS.
void WriteUserInfoDat() { BesideUserInfo(kDoorSys.write); }

}  // namespace
}  // namespace aph

#include "dropfile/drop_file.h"

#include <algorithm>
#include <string_view>

#include "dropfile/door_sys.h"
#include "dropfile/session_info.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/input_wait.h"
#include "platform/local_console.h"
#include "platform/local_screen.h"

namespace aph {
namespace {

// Tried in this order; the first whose text lies within the last `window`
// characters of the path wins, and a shorter path is taken whole. Only
// DORINFO has a window wider than its text: the node digit follows it.
struct Choice {
  size_t window;
  std::string_view text;
  DropFileKind kind;
};
constexpr Choice kChoices[] = {
    {11, "PCBOARD.SYS", DropFileKind::PcBoardSys}, {9, "USERS.SYS", DropFileKind::UsersSys},
    {8, "DOOR.SYS", DropFileKind::DoorSys},        {12, "CALLINFO.BBS", DropFileKind::CallInfoBbs},
    {9, "CHAIN.TXT", DropFileKind::ChainTxt},      {12, "DORINFO", DropFileKind::DorInfoDef},
    {11, "SFDOORS.DAT", DropFileKind::SfDoorsDat}, {12, "USERINFO.DAT", DropFileKind::UserInfoDat},
};

std::string_view Tail(std::string_view path, size_t length) {
  return path.substr(path.size() - std::min(path.size(), length));
}

DropFileKind KindForPath(std::string_view path) {
  for (const Choice& choice : kChoices) {
    if (Tail(path, choice.window).find(choice.text) != std::string_view::npos) return choice.kind;
  }
  return DropFileKind::None;
}

std::string_view FormatName(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::None:
      return "";
    case DropFileKind::DoorSys:
      return "DOOR.SYS";
    case DropFileKind::PcBoardSys:
      return "PCBOARD.SYS";
    case DropFileKind::UsersSys:
      return "USERS.SYS";
    case DropFileKind::CallInfoBbs:
      return "CALLINFO.BBS";
    case DropFileKind::DorInfoDef:
      return "DORINFOx.DEF";
    case DropFileKind::ChainTxt:
      return "CHAIN.TXT";
    case DropFileKind::SfDoorsDat:
      return "SFDOORS.DAT";
    case DropFileKind::UserInfoDat:
      return "USERINFO.DAT";
  }
  return "";
}

void ShowLine(std::string_view text) {
  TheLocalScreen().Print(text);
  TheLocalScreen().NewLine();
}

constexpr std::string_view kConfigurationError[] = {
    "",
    "Configuration error!  You must specify the path to one of the following:",
    "USER.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
    "DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT.",
};

// The host terminal shows the local screen only as drawn before a wait.
void ShowAndWait(double seconds) {
  RenderLocalScreen();
  TheClock().Sleep(seconds);
}

[[noreturn]] void ConfigurationError() {
  TheLocalScreen().Beep();
  for (std::string_view line : kConfigurationError) ShowLine(line);
  ShowAndWait(2);
  throw ProgramEnd{};
}

void ShowNotSupported(DropFileKind kind) {
  TheLocalScreen().Beep();
  ShowLine(std::string(FormatName(kind)) + " drop files are not supported yet.");
}

[[noreturn]] void NotSupportedOnReading(DropFileKind kind) {
  ShowNotSupported(kind);
  ShowAndWait(2);
  throw ProgramEnd{};
}

// Runs `step` with DropFilePath pointing at the DOOR.SYS beside the
// USERINFO.DAT. A failure leaves it pointing there, so that the path and the
// DoorSys kind its reader set still agree if the error trap's pauses end
// the session and write the file back.
void BesideUserInfo(void (*step)()) {
  SessionInfo& session = Session();
  const std::string userInfoPath = session.DropFilePath;
  session.DropFilePath =
      userInfoPath.substr(0, userInfoPath.size() - Tail(userInfoPath, 12).size()) + "DOOR.SYS";
  step();
  session.DropFilePath = userInfoPath;
}

}  // namespace

void ReadDropFile() {
  SessionInfo& session = Session();
  const DropFileKind kind = KindForPath(session.DropFilePath);
  switch (kind) {
    case DropFileKind::None:
      ConfigurationError();
    case DropFileKind::DoorSys:
      ReadDoorSys();
      break;
    case DropFileKind::UserInfoDat:
      // The DOOR.SYS beside it is read first, so its failures come first.
      BesideUserInfo(ReadDoorSys);
      NotSupportedOnReading(kind);
    default:
      NotSupportedOnReading(kind);
  }
  // Every reader's local marker ends up in ConnectSpeed; it alone decides.
  session.LocalMode = session.ConnectSpeed == "LOCAL" ? 1 : 0;
}

void WriteDropFile() {
  SessionInfo& session = Session();
  switch (session.DropFileKind) {
    case DropFileKind::None:
      TheLocalScreen().Beep();
      ShowLine("Error writing " + session.DropFilePath);
      break;
    case DropFileKind::DoorSys:
      WriteDoorSys();
      break;
    case DropFileKind::UserInfoDat:
      // USERINFO.DAT itself is never rewritten; what it gave goes back
      // through the DOOR.SYS.
      BesideUserInfo(WriteDoorSys);
      break;
    default:
      ShowNotSupported(session.DropFileKind);
  }
}

void DropFileTooShort(const std::string& message, double seconds) {
  TheLocalScreen().Beep();
  ShowLine(message);
  // No check point serves here: the readers run before the traps are armed.
  PauseForKey(seconds, [] {});
  throw ProgramEnd{};
}

}  // namespace aph

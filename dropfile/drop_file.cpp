#include "dropfile/drop_file.h"

#include <algorithm>
#include <string_view>

#include "dropfile/callinfo_bbs.h"
#include "dropfile/chain_txt.h"
#include "dropfile/door32_sys.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/pcboard_sys.h"
#include "dropfile/session_info.h"
#include "dropfile/sfdoors_dat.h"
#include "dropfile/userinfo_dat.h"
#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/input_wait.h"
#include "platform/sysop_terminal.h"
#include "terminal/local_screen.h"
#include "terminal/text_case.h"

namespace aph {
namespace {

// Tried in this order: the first whose name lies within its window of the
// path wins. Only DORINFO has a window wider than its name: the node digit
// follows it.
constexpr const DropFileFormat* kFormats[] = {
    &kPcBoardSys, &kUsersSys,   &kDoorSys,    &kDoor32Sys,   &kCallInfoBbs,
    &kChainTxt,   &kDorInfoDef, &kSfDoorsDat, &kUserInfoDat,
};

std::string_view Tail(std::string_view path, size_t length) {
  return path.substr(path.size() - std::min(path.size(), length));
}

// Without regard to case: DOS names had none, and a host's file may be
// door.sys.
bool InWindow(const DropFileFormat& format, std::string_view path) {
  return UpperCase(std::string(Tail(path, format.window))).find(format.name) != std::string::npos;
}

const DropFileFormat* FormatForPath(std::string_view path) {
  for (const DropFileFormat* format : kFormats) {
    if (InWindow(*format, path) || PathEndsLike(path, format->endsLike)) return format;
  }
  return nullptr;
}

const DropFileFormat* FormatOfKind(DropFileKind kind) {
  for (const DropFileFormat* format : kFormats) {
    if (format->kind == kind) return format;
  }
  return nullptr;
}

void ShowLine(std::string_view text) {
  TheLocalScreen().Print(text);
  TheLocalScreen().NewLine();
}

[[noreturn]] void ConfigurationError(const std::string& path) {
  throw DropFileRefused{{
                            "",
                            "Configuration error!  You must specify the path to one of the "
                            "following:",
                            "USER.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
                            "DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT.",
                        },
                        2,
                        false,
                        -1,
                        "Configuration error! \"" + path + "\" names none of USER.SYS, " +
                            "PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT, DORINFOx.DEF, " +
                            "SFDOORS.DAT or CHAIN.TXT"};
}

}  // namespace

void ShowDropFileRefusal(const DropFileRefused& refused) {
  TheLocalScreen().Beep();
  if (refused.colour >= 0) TheLocalScreen().SetColour(refused.colour, 0);
  for (const std::string& line : refused.lines) ShowLine(line);
  if (refused.keyEndsWait) {
    // No check point serves here: the readers run before the traps are armed.
    PauseForKey(refused.wait, [] {});
  } else {
    // The host terminal shows the local screen only as drawn before a wait.
    RenderLocalScreen();
    TheClock().Sleep(refused.wait);
  }
  throw ProgramEnd{};
}

void ReadDropFileUnshown() {
  SessionInfo& session = Session();
  const DropFileFormat* format = FormatForPath(session.DropFilePath);
  if (!format) ConfigurationError(session.DropFilePath);
  format->read();
  // Every reader's local marker ends up in ConnectSpeed; it alone decides.
  session.LocalMode = session.ConnectSpeed == "LOCAL" ? 1 : 0;
}

void ReadDropFile() {
  try {
    ReadDropFileUnshown();
  } catch (const DropFileRefused& refused) {
    ShowDropFileRefusal(refused);
  }
}

std::string DropFileChoice(std::string_view path) {
  const DropFileFormat* format = FormatForPath(path);
  if (!format) return {};
  const std::string text(format->name);
  if (!InWindow(*format, path)) {
    const std::string tail(Tail(path, format->endsLike.size()));
    return text + ": the path ends in \"" + tail + "\", of the form \"" +
           std::string(format->endsLike) + "\"";
  }
  const std::string tail(Tail(path, format->window));
  const bool whole = path.size() <= format->window;
  const std::string where =
      whole ? "the path" : "the last " + std::to_string(format->window) + " characters of the path";
  if (UpperCase(tail) == text) {
    return text + ": " + where + (whole ? " is \"" : " are \"") + tail + "\"";
  }
  return text + ": " + where + ", \"" + tail + (whole ? "\", holds \"" : "\", hold \"") + text +
         "\"";
}

void WriteDropFile() {
  SessionInfo& session = Session();
  const DropFileFormat* format = FormatOfKind(session.DropFileKind);
  if (format) {
    format->write();
    return;
  }
  TheLocalScreen().Beep();
  ShowLine("Error writing " + session.DropFilePath);
}

}  // namespace aph

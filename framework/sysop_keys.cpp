#include "framework/sysop_keys.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "dropfile/session_info.h"
#include "framework/chat.h"
#include "framework/dos_shell.h"
#include "framework/framework_state.h"
#include "framework/session_end.h"
#include "framework/status_line.h"
#include "terminal/local_screen.h"

namespace aph {
namespace {

void Flip(std::int16_t& flag) { flag = flag == -1 ? 0 : -1; }

// The legend comes up with the new setting in it.
void FlipAndShowLegend(std::int16_t& flag) {
  Flip(flag);
  Framework().StatusHelpShown = 0;
  ToggleKeyHelp();
}

void TogglePrinter() { FlipAndShowLegend(Session().PrinterOn); }
void TogglePageBell() { FlipAndShowLegend(Session().PageBell); }
void ToggleCallerAlarm() { FlipAndShowLegend(Session().CallerAlarm); }

void SendCallerBack() { EndSession("Y"); }

void ToggleLocalDisplay() {
  SessionInfo& session = Session();
  LocalScreen& screen = TheLocalScreen();
  screen.SetWindow(1, LocalScreen::kRows);
  if (session.LocalDisplayOn == 0) {
    session.LocalDisplayOn = -1;
    ArmChatKey();
    BlankStatusRows();
    screen.SetColour(7, 0);
    screen.SetWindow(1, 23);
    screen.Locate(1, 1);
    screen.ShowCursor(true);
  } else {
    session.LocalDisplayOn = 0;
    ArmChatKey();
    screen.SetColour(7, 0);
    screen.Locate(1, 1);
    screen.ShowCursor(false);
    screen.Clear();
  }
}

// PCBoard's one-letter requests to the BBS; other BBSes have no such flag.
// The status rows show the request at once, as they show the arrow keys'
// changes: a sysop who saw nothing would press again and take it back.
void TogglePcBoardFlag(std::string_view letter) {
  SessionInfo& session = Session();
  if (!IsPcBoardFamily(session.DropFileKind)) return;
  session.SysopNextFlag = session.SysopNextFlag == letter ? " " : std::string(letter);
  UpdateStatusLine();
}

void ToggleExitToDos() { TogglePcBoardFlag("X"); }
void ToggleSysopNext() { TogglePcBoardFlag("N"); }

constexpr unsigned char FunctionKey(int n) { return static_cast<unsigned char>(scan::kF1 + n - 1); }

constexpr KeyTrap kKeyTraps[] = {
    {scan::kAltX, true, ToggleExitToDos, 1},
    {scan::kAltN, true, ToggleSysopNext, 2},
    {FunctionKey(3), false, TogglePrinter, 3},
    {FunctionKey(4), false, TogglePageBell, 4},
    {FunctionKey(5), false, DosShell, 5},
    {FunctionKey(7), false, ToggleCallerAlarm, 7},
    {FunctionKey(8), false, SendCallerBack, 8},
    {FunctionKey(9), false, ToggleLocalDisplay, 9},
    {kChatKey, false, Chat, 10},
};

// Alt alone, or with NumLock, CapsLock or both.
constexpr int kAltShiftStates[] = {kShiftAlt, kShiftAlt | kShiftNumLock, kShiftAlt | kShiftCapsLock,
                                   kShiftAlt | kShiftNumLock | kShiftCapsLock};

bool Sets(const KeyTrap& trap, const LocalKey& key) {
  if (key.scan != trap.scan) return false;
  if (trap.withAlt)
    return std::ranges::find(kAltShiftStates, key.shift) != std::end(kAltShiftStates);
  return key.code == 0;
}

}  // namespace

std::span<const KeyTrap> KeyTraps() { return kKeyTraps; }

const KeyTrap* TrapFor(const LocalKey& key) {
  for (const KeyTrap& trap : kKeyTraps) {
    if (Sets(trap, key)) return &trap;
  }
  return nullptr;
}

}  // namespace aph

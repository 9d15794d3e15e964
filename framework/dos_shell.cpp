#include "framework/dos_shell.h"

#include <utility>

#include "framework/check_point.h"
#include "framework/framework_state.h"
#include "framework/output.h"
#include "platform/input_wait.h"
#include "platform/sysop_shell.h"
#include "terminal/local_screen.h"

namespace aph {
namespace {

std::function<bool()> screenElsewhere;

}  // namespace

void SysopScreenElsewhere(std::function<bool()> elsewhere) {
  screenElsewhere = std::move(elsewhere);
}

void DosShell() {
  SysopShell& shell = TheSysopShell();
  // The shell takes the door's own terminal, which a sysop watching the node
  // from elsewhere could neither see nor leave.
  if (screenElsewhere && screenElsewhere()) {
    TheLocalScreen().Beep();
    return;
  }
  if (!shell.Available()) return;
  NewLines(1);
  ShowText("Sysop has exited to DOS ...", {.fore = 12, .lineEnd = true});
  NewLines(1);
  LocalScreen& screen = TheLocalScreen();
  screen.SetWindow(1, LocalScreen::kRows);
  screen.Clear();

  // The caller is told before the shell holds the door.
  FlushWaitSources();
  shell.Run();
  // The caller did nothing while the sysop was away: the waiting input's
  // keyboard time starts anew.
  ++Framework().SysopTakeovers;
  // A caller who hung up meanwhile, or an end signal that cut the shell
  // short, is served before anything is sent.
  CheckPoint();

  screen.Clear();
  ClearScreen();
  NewLines(2);
  ShowText("I'm back. Thanks for waiting!", {.fore = 11, .centre = true, .lineEnd = true});
  NewLines(1);
  ShowText("Press ENTER to continue", {.fore = 11, .centre = true, .lineEnd = true});
}

}  // namespace aph

/*
 * Runs the sysop's terminal on a pseudo-terminal and checks the bytes it sends, the modes it sets
 * and the handles it offers. The fixture names the slave end in APHORIUM_CONSOLE, so drawing comes
 * out at the master and bytes sent into the master arrive as typed keys. Most expected output is
 * computed with RenderFrame and FrameText, so these tests pin down when a frame is drawn and what
 * surrounds it. Screen, keyboard and terminal are reached through global functions and outlast a
 * test, so SetUp and TearDown reset them. Output is a stream: a test must take what was sent
 * earlier before it compares what comes next.
 */
#include "platform/sysop_terminal.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "terminal/screen_renderer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

const std::string kEnterScreen = "\x1b[?1049h";
const std::string kLeaveScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";
// What the normal screen gets after the alternate one is left: plain
// colours, then the last frame's text.
const std::string kPlain = "\x1b[0m\x1b[?25h";

// Compares member by member because a whole-struct comparison would also take in padding and line
// speeds. c_cc is an array, so its NCCS entries are compared one by one.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// The bytes of a full repaint of the local screen as it stands at the call, so call it before the
// screen changes again. Old and new frame are the same here; it is the final true that makes
// RenderFrame send everything instead of the difference.
std::string Repaint(TerminalSize size = {}) {
  const ScreenFrame frame = ScreenFrame::Of(TheLocalScreen());
  return RenderFrame(frame, frame, size, Charset::Utf8, true);
}

// The sysop's terminal is the slave of a pty; the test watches at the master.
class SysopTerminalTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    test::TempDirTest::SetUp();
    TheLocalScreen() = LocalScreen();
    // The test keeps a slave descriptor of its own, so the modes can still be read once the
    // terminal under test is closed. O_NOCTTY keeps the pty from becoming the test process's
    // controlling terminal.
    slave_ = open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // Saved before anything opens the terminal: this is the state that closing, suspending and the
    // signal path have to bring back.
    ASSERT_EQ(tcgetattr(slave_, &found_), 0);
    setenv("APHORIUM_CONSOLE", pty_.SlavePath().c_str(), 1);
    // Repaint() always renders in UTF-8, so the locale has to name that character set.
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override {
    // Comes first, while the device is still there to be restored. Tests that closed the terminal
    // themselves get a second close here, which must do nothing.
    CloseSysopTerminal();
    unsetenv("APHORIUM_CONSOLE");
    unsetenv("LC_ALL");
    close(slave_);
    test::TempDirTest::TearDown();
  }

  // Modes belong to the device and not to a descriptor, so reading them through slave_ shows what
  // the terminal code set through its own.
  termios Modes() {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  // Taking an exact count leaves later bytes queued, which lets a test check a stream piece by
  // piece.
  std::string Shown(size_t count) { return pty_.Receive(count, 2000); }
  // All that was sent, when it is sent already.
  std::string ShownSoFar() { return pty_.Receive(1 << 16, 100); }
  // Says something only after the expected output was taken, and a byte that does arrive is used
  // up by the look.
  bool ShowsNothingMore() { return pty_.Receive(1, 50).empty(); }
  // Opens the terminal and takes what the first frame sends, the switch to
  // the alternate screen with it.
  void OpenWithTheFirstFrameShown() {
    // The bytes are dropped uncompared, as other tests check them. Their count comes from
    // Repaint(), so the screen must not change between the render and that call.
    OpenSysopTerminal({});
    RenderLocalScreen();
    Shown(kEnterScreen.size() + Repaint().size());
  }
  // Pumps after each wait because a burst of keys may arrive in pieces. It gives up after 100
  // rounds of 20 ms, about two seconds, without failing; the caller's comparison of the buffer
  // then does.
  void WaitForKeys(size_t count) {
    for (int tries = 0; tries < 100 && TheKeyboard().Buffer().size() < count; ++tries) {
      pollfd typed{TheKeyboard().WaitHandle(), POLLIN, 0};
      poll(&typed, 1, 20);
      TheKeyboard().Pump();
    }
  }

  test::PtyPair pty_;
  int slave_ = -1;
  termios found_{};
};

// Opening changes only the modes. The switch to the alternate screen waits for the first frame,
// which is why nothing may show up before RenderLocalScreen().
TEST_F(SysopTerminalTest, OpensRawOnTheAlternateScreenAndPutsEverythingBack) {
  OpenSysopTerminal({});
  ASSERT_GE(SysopTerminalHandle(), 0);
  EXPECT_EQ(TheKeyboard().WaitHandle(), SysopTerminalHandle());
  const termios raw = Modes();
  // Without ICANON a key arrives without waiting for Enter, without ECHO the driver prints nothing
  // over the drawing, and without ISIG Ctrl-C is a byte like others.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  // ICRNL would turn Enter's CR into LF, and IXON would swallow Ctrl-S and Ctrl-Q.
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_TRUE(ShowsNothingMore());
  RenderLocalScreen();
  EXPECT_EQ(Shown(kEnterScreen.size()), kEnterScreen);
  Shown(Repaint().size());

  CloseSysopTerminal();
  // The screen is blank, so no text follows the reset to plain colours.
  EXPECT_EQ(Shown(kLeaveScreen.size() + kPlain.size()), kLeaveScreen + kPlain);
  EXPECT_TRUE(SameModes(Modes(), found_));
  EXPECT_EQ(TheKeyboard().WaitHandle(), -1);
  EXPECT_EQ(SysopTerminalHandle(), -1);
  // A second close must not send the leaving sequence again.
  CloseSysopTerminal();
  EXPECT_TRUE(ShowsNothingMore());
}

TEST_F(SysopTerminalTest, KeysTypedAtTheConsoleReachTheKeyBuffer) {
  OpenSysopTerminal({});
  // Eight bytes make four keys: ESC O P is F1, then the letter a, then DEL, which is stored as
  // backspace (8), then ESC [ A for the up arrow.
  pty_.Send("\x1bOPa\x7f\x1b[A");
  WaitForKeys(4);
  const std::deque<LocalKey> expected = {
      {0, scan::kF1, 0}, {'a', 0, 0}, {8, 0, 0}, {0, scan::kUp, 0}};
  EXPECT_EQ(TheKeyboard().Buffer(), expected);
}

TEST_F(SysopTerminalTest, LoneEscCountsOnceTheRestOfASequenceIsOverdue) {
  // Stands in for real time, so a slow poll() below cannot make the held key overdue by itself.
  test::FakeClock clock;
  OpenSysopTerminal({});
  // Negative means that no key is held; a positive value is the time left to wait, and zero means
  // the key is due.
  EXPECT_LT(TheKeyboard().SecondsToHeldKey(), 0);
  pty_.Send("\x1b");
  pollfd typed{TheKeyboard().WaitHandle(), POLLIN, 0};
  ASSERT_EQ(poll(&typed, 1, 2000), 1);
  TheKeyboard().Pump();
  // ESC may be the start of a function key's sequence, so it is held back at first and not put
  // into the buffer.
  EXPECT_TRUE(TheKeyboard().Buffer().empty());
  EXPECT_GT(TheKeyboard().SecondsToHeldKey(), 0);
  EXPECT_LE(TheKeyboard().SecondsToHeldKey(), 0.05);
  // 0.06 s is past the longest wait allowed above, 0.05 s. The key is then due, and the next
  // Pump() delivers it as a plain 27.
  clock.Advance(0.06);
  EXPECT_EQ(TheKeyboard().SecondsToHeldKey(), 0);
  TheKeyboard().Pump();
  const std::deque<LocalKey> esc = {{27, 0, 0}};
  EXPECT_EQ(TheKeyboard().Buffer(), esc);
}

// However it is found, by a look for keys or by drawing, a sysop's terminal
// that went away is gone for good: no handle left to wake a wait, no drawing,
// no shell, and the news told once.
TEST_F(SysopTerminalTest, ATerminalThatGoesAwayIsTheSysopsNoMore) {
  // The two ways to notice the loss. Each lambda captures nothing, so it converts to a plain
  // function pointer.
  const std::pair<const char*, void (*)()> finders[] = {
      {"keys", [] { TheKeyboard().Pump(); }},
      {"drawing",
       [] {
         TheLocalScreen().Print("after");
         RenderLocalScreen();
       }},
  };
  for (const auto& [found, find] : finders) {
    // Each round hangs up a pty of its own, leaving the fixture's pty usable for the next round
    // and for TearDown.
    test::PtyPair pty;
    setenv("APHORIUM_CONSOLE", pty.SlavePath().c_str(), 1);
    OpenSysopTerminal({});
    RenderLocalScreen();
    ASSERT_GE(SysopTerminalHandle(), 0);
    // Nothing to report while the terminal is still there, so the news below comes from the
    // hangup.
    EXPECT_FALSE(TakeGoneSysopTerminal());
    pty.Hangup();
    find();
    EXPECT_EQ(TheKeyboard().WaitHandle(), -1) << found;
    EXPECT_EQ(SysopTerminalHandle(), -1) << found;
    EXPECT_EQ(SysopTerminalResizeHandle(), -1) << found;
    // The report carries the device's path, and taking it clears it, so the second call has
    // nothing to give.
    EXPECT_EQ(TakeGoneSysopTerminal(), pty.SlavePath()) << found;
    EXPECT_FALSE(TakeGoneSysopTerminal()) << found;
    // Later pumping, drawing or resuming must neither bring the terminal back nor make it news
    // again.
    TheKeyboard().Pump();
    RenderLocalScreen();
    ResumeSysopTerminal();
    EXPECT_FALSE(TakeGoneSysopTerminal()) << found;
    CloseSysopTerminal();
  }
}

TEST_F(SysopTerminalTest, RendersWholeFirstThenOnlyChanges) {
  OpenSysopTerminal({});
  RenderLocalScreen();
  Shown(kEnterScreen.size());
  const std::string whole = Repaint();
  EXPECT_EQ(Shown(whole.size()), whole);
  // Nothing changed since the last frame, so nothing at all is sent, not even a cursor move.
  RenderLocalScreen();
  EXPECT_TRUE(ShowsNothingMore());
  TheLocalScreen().Print("Hi");
  RenderLocalScreen();
  // Just the colour and the two changed cells. There is no cursor move because the text starts at
  // the top left, where the cursor already is.
  const std::string change = "\x1b[0;37;40mHi";
  EXPECT_EQ(Shown(change.size()), change);
}

// The same cell as its UTF-8 glyph, its own code page 437 byte or a 7-bit
// stand-in, as the locale names the terminal's character set; the last
// screen left on the normal screen too.
TEST_F(SysopTerminalTest, DrawsInTheCharacterSetOfTheLocale) {
  const struct {
    const char* locale;
    Charset charset;
    std::string block;
  } cases[] = {
      {"C.UTF-8", Charset::Utf8, "\xe2\x96\x80"},
      {"en_US.CP437", Charset::Cp437, "\xdf"},
      {"C", Charset::Ascii, "#"},
  };
  for (const auto& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    // The previous round left its character on the shared screen, so each locale starts with a
    // blank one.
    TheLocalScreen() = LocalScreen();
    // Byte 0xdf is the upper half block in code page 437, which UTF-8 writes as e2 96 80.
    TheLocalScreen().Print("\xdf");
    OpenSysopTerminal({});
    RenderLocalScreen();
    const ScreenFrame frame = ScreenFrame::Of(TheLocalScreen());
    const std::string whole = RenderFrame(frame, frame, {}, c.charset, true);
    EXPECT_EQ(Shown(kEnterScreen.size() + whole.size()), kEnterScreen + whole) << c.locale;
    // The expected frame above comes from the renderer itself, so this looks for the literal glyph
    // to catch a mistake that both sides would share.
    EXPECT_NE(whole.find(TerminalColour(7) + c.block), std::string::npos) << c.locale;
    CloseSysopTerminal();
    // The terminal's own modes are back, so its line ends get a CR of their own.
    std::string normal = ShownSoFar();
    std::erase(normal, '\r');
    std::string expected = kLeaveScreen + kPlain + FrameText(frame, c.charset);
    std::erase(expected, '\r');
    EXPECT_EQ(normal, expected) << c.locale;
  }
}

TEST_F(SysopTerminalTest, SmallOrResizedTerminalIsRepaintedClipped) {
  OpenWithTheFirstFrameShown();
  winsize small{};
  small.ws_row = 10;
  small.ws_col = 40;
  // Setting the size at the master changes what the slave reports. The test raises no SIGWINCH
  // itself, so the next render has to notice the new size.
  ASSERT_EQ(ioctl(pty_.Master(), TIOCSWINSZ, &small), 0);
  // Puts the cursor far outside the 10 by 40 window, to see that clipping covers its position too.
  TheLocalScreen().Locate(25, 80);
  RenderLocalScreen();
  const std::string clipped = Repaint({10, 40});
  EXPECT_EQ(Shown(clipped.size()), clipped);
  // No cursor move may address row 11, the first one below the window.
  EXPECT_EQ(clipped.find("\x1b[11;"), std::string::npos);
}

// A terminal that was resized and back may have lost what it showed: the
// resize wakes the wait and the screen comes back whole, not just what changed.
TEST_F(SysopTerminalTest, ResizeWakesTheWaitAndRepaintsWhole) {
  OpenWithTheFirstFrameShown();
  ASSERT_GE(SysopTerminalResizeHandle(), 0);
  pollfd resize{SysopTerminalResizeHandle(), POLLIN, 0};
  EXPECT_EQ(poll(&resize, 1, 0), 0);
  // The size stays the same, so only the signal can cause the full repaint. raise() returns after
  // the handler has run, so the handle is ready by then.
  raise(SIGWINCH);
  EXPECT_EQ(poll(&resize, 1, 1000), 1);
  RenderLocalScreen();
  const std::string whole = Repaint();
  EXPECT_EQ(Shown(whole.size()), whole);
  // Rendering also has to use up the wake-up, or a loop waiting on this handle would spin.
  EXPECT_EQ(poll(&resize, 1, 0), 0);
}

TEST_F(SysopTerminalTest, BellsBeforeTheFirstFrameAndAfterTheLastRing) {
  OpenSysopTerminal({});
  TheLocalScreen().Beep();
  RenderLocalScreen();
  const std::string first = ShownSoFar();
  // No render follows these two, so they are still pending at the close, which has to ring both
  // before it leaves the alternate screen.
  TheLocalScreen().Beep();
  TheLocalScreen().Beep();
  CloseSysopTerminal();
  const std::string last = ShownSoFar();
  EXPECT_EQ(std::count(first.begin(), first.end(), '\a'), 1);
  EXPECT_EQ(std::count(last.begin(), last.end(), '\a'), 2);
  EXPECT_LT(last.find('\a'), last.find(kLeaveScreen));
}

TEST_F(SysopTerminalTest, LastFrameIsDrawnAndLeftOnTheNormalScreen) {
  OpenWithTheFirstFrameShown();
  TheLocalScreen().Locate(10, 20);
  TheLocalScreen().Print("Carrier lost ...");
  CloseSysopTerminal();
  const std::string shown = ShownSoFar();
  const size_t left = shown.find(kLeaveScreen);
  ASSERT_NE(left, std::string::npos) << shown;
  // Blanks that were blank before are skipped, not sent: Carrier fills columns 20 to 26, so lost
  // is placed at 28, ends at 31, and the dots are placed at 33.
  EXPECT_EQ(shown.substr(0, left), "\x1b[10;20H\x1b[0;37;40mCarrier\x1b[10;28Hlost\x1b[10;33H...")
      << "drawn on the door's screen first";
  // The terminal's own modes are back, so its line ends get a CR of their own.
  std::string normal = shown.substr(left + kLeaveScreen.size());
  std::erase(normal, '\r');
  std::string expected = kPlain + FrameText(ScreenFrame::Of(TheLocalScreen()), Charset::Utf8);
  std::erase(expected, '\r');
  EXPECT_EQ(normal, expected);
  EXPECT_NE(FrameText(ScreenFrame::Of(TheLocalScreen()), Charset::Utf8).find("Carrier lost ..."),
            std::string::npos);
}

// Another node's screen, as a watcher gets it: drawn as it comes, the door's
// own screen no longer, and the last one left on the normal screen.
TEST_F(SysopTerminalTest, AWatchedFrameIsShownInPlaceOfTheLocalScreen) {
  LocalScreen node;
  node.Print("Enter choice: ");
  node.Beep();
  OpenSysopTerminal({});
  const ScreenFrame first = ScreenFrame::Of(node);
  // The first watched frame is sent whole. The node's bell came before it, so it counts as already
  // rung.
  ShowOnSysopTerminal(first);
  const std::string whole = kEnterScreen + RenderFrame(first, first, {}, Charset::Utf8, true);
  EXPECT_EQ(Shown(whole.size()), whole) << "a bell from before the watch is not rung";
  // Once a watched frame is shown, drawing the local screen must send nothing, even though it has
  // changed.
  TheLocalScreen().Print("not shown");
  RenderLocalScreen();
  EXPECT_TRUE(ShowsNothingMore());

  node.Print("Q");
  node.Beep();
  const ScreenFrame next = ScreenFrame::Of(node);
  ShowOnSysopTerminal(next);
  const std::string change = RenderFrame(first, next, {}, Charset::Utf8, false);
  // Makes sure the expected bytes do contain the new bell, so the comparison below really covers
  // it.
  EXPECT_EQ(change.back(), '\a');
  EXPECT_EQ(Shown(change.size()), change);
  CloseSysopTerminal();
  std::string normal = ShownSoFar();
  std::erase(normal, '\r');
  std::string expected = kLeaveScreen + kPlain + FrameText(next, Charset::Utf8);
  std::erase(expected, '\r');
  EXPECT_EQ(normal, expected);
}

TEST_F(SysopTerminalTest, RunThatDrewNothingLeavesTheTerminalAlone) {
  // With no frame drawn the alternate screen was never entered, so the close only has the modes to
  // put back.
  OpenSysopTerminal({});
  CloseSysopTerminal();
  EXPECT_TRUE(ShowsNothingMore());
  EXPECT_TRUE(SameModes(Modes(), found_));
}

TEST_F(SysopTerminalTest, SignalPathRestoresAndNothingIsDrawnAfter) {
  OpenWithTheFirstFrameShown();
  RestoreSysopTerminalFromSignal();
  // The signal path sends the leaving sequence alone; the last frame's text is not copied to the
  // normal screen.
  EXPECT_EQ(Shown(kLeaveScreen.size()), kLeaveScreen);
  EXPECT_TRUE(SameModes(Modes(), found_));
  TheLocalScreen().Print("late");
  RenderLocalScreen();
  // The terminal is already given back, so neither the late render nor the usual close may add a
  // byte.
  CloseSysopTerminal();
  EXPECT_TRUE(ShowsNothingMore());
}

TEST_F(SysopTerminalTest, ShellGetsTheTerminalAsFoundAndTheScreenComesBackWhole) {
  OpenWithTheFirstFrameShown();
  SuspendSysopTerminal();
  EXPECT_EQ(Shown(kLeaveScreen.size()), kLeaveScreen);
  EXPECT_TRUE(SameModes(Modes(), found_));
  // O_NONBLOCK belongs to the open file, which a shell would share through its inherited
  // descriptor, and reads there would fail instead of waiting.
  EXPECT_EQ(fcntl(SysopTerminalHandle(), F_GETFL) & O_NONBLOCK, 0);
  ResumeSysopTerminal();
  // Raw modes return with the resume itself; the alternate screen only with the next frame, which
  // must be whole because the shell may have written anything.
  EXPECT_EQ(Modes().c_lflag & ICANON, 0u);
  RenderLocalScreen();
  const std::string whole = kEnterScreen + Repaint();
  EXPECT_EQ(Shown(whole.size()), whole);
}

TEST_F(SysopTerminalTest, NoneMeansNoScreenAndNoKeys) {
  setenv("APHORIUM_CONSOLE", "none", 1);
  OpenSysopTerminal({});
  EXPECT_EQ(SysopTerminalHandle(), -1);
  EXPECT_EQ(TheKeyboard().WaitHandle(), -1);
  RenderLocalScreen();
  EXPECT_TRUE(ShowsNothingMore());
}

TEST_F(SysopTerminalTest, ADeviceThatIsNoTerminalGetsNoEscapeSequences) {
  // An ordinary file opens without trouble, so being able to open the path is not enough: it must
  // also be a terminal.
  WriteFile("CONSOLE.TXT", "");
  setenv("APHORIUM_CONSOLE", (Dir() + "/CONSOLE.TXT").c_str(), 1);
  OpenSysopTerminal({});
  EXPECT_EQ(SysopTerminalHandle(), -1);
  TheLocalScreen().Print("text");
  RenderLocalScreen();
  CloseSysopTerminal();
  EXPECT_EQ(ReadFile("CONSOLE.TXT"), "");
}

TEST_F(SysopTerminalTest, StandardOutputIsTheConsoleUnlessItIsTheCallersLine) {
  unsetenv("APHORIUM_CONSOLE");
  test::PtyPair other;
  // Standard output is the fixture's slave in each case. It counts as the console unless the
  // caller's line is standard I/O or that same device.
  struct Case {
    std::string callerLine;
    bool console;
  };
  const Case cases[] = {
      {"", true}, {other.SlavePath(), true}, {"stdio", false}, {pty_.SlavePath(), false}};
  // Text still buffered would otherwise come out on the pty once descriptor 1 is swapped.
  std::fflush(stdout);
  const int savedOut = dup(STDOUT_FILENO);
  for (const Case& c : cases) {
    dup2(slave_, STDOUT_FILENO);
    OpenSysopTerminal({c.callerLine});
    const bool opened = SysopTerminalHandle() >= 0;
    CloseSysopTerminal();
    // Standard output is put back before the check, so a failure message reaches the test log and
    // not the pty.
    dup2(savedOut, STDOUT_FILENO);
    EXPECT_EQ(opened, c.console) << "caller's line '" << c.callerLine << "'";
  }
  WriteFile("OUT.TXT", "");
  const int file = open("OUT.TXT", O_WRONLY);
  dup2(file, STDOUT_FILENO);
  OpenSysopTerminal({});
  const bool opened = SysopTerminalHandle() >= 0;
  CloseSysopTerminal();
  dup2(savedOut, STDOUT_FILENO);
  close(file);
  close(savedOut);
  EXPECT_FALSE(opened) << "standard output to a file";
  EXPECT_EQ(ReadFile("OUT.TXT"), "");
}

// Root's terminal, the door's standard output after su: its device refuses
// the door's user, and the controlling terminal is the way to it.
TEST_F(SysopTerminalTest, AnotherUsersTerminalOnStandardOutputIsTheConsole) {
  if (geteuid() != 0) GTEST_SKIP() << "a terminal of another user's needs root to make";
  unsetenv("APHORIUM_CONSOLE");
  // fork() copies the buffer too, so it is emptied first.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    // The order matters: only a session leader without a controlling terminal can take one, so
    // setsid() comes first. Groups and group id are dropped before the user id, because after
    // setuid() the process may no longer change them.
    const bool became = setsid() >= 0 && ioctl(slave_, TIOCSCTTY, 0) == 0 &&
                        dup2(slave_, STDOUT_FILENO) == STDOUT_FILENO &&
                        setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
    if (!became) _exit(2);
    // The case needs a device that refuses this user. If it opens, the test would prove nothing,
    // so that gets its own exit code.
    if (open(pty_.SlavePath().c_str(), O_RDWR | O_NOCTTY) >= 0) _exit(3);
    OpenSysopTerminal({});
    // _exit() skips the exit handlers and buffers inherited from the parent test process.
    _exit(SysopTerminalHandle() >= 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no console; 2: could not become nobody; "
                                       "3: the device itself was open to nobody";
}

}  // namespace
}  // namespace aph

#include "platform/sysop_terminal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/caller_handle.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/exit_restores.h"
#include "platform/host_io.h"
#include "platform/input_wait.h"
#include "platform/screen_writer.h"
#include "terminal/key_decoder.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"
#include "terminal/screen_renderer.h"

namespace aph {
namespace {

constexpr char kEnterScreen[] = "\x1b[?1049h";
constexpr char kPlainColours[] = "\x1b[0m\x1b[?25h";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

constexpr double kLoneEscSeconds = kLoneEscMs / 1000.0;

// The sysop's terminal went away.
void TerminalGone();

// The sysop's keys, read from the console terminal as they come.
class HostKeyboard final : public LocalKeyboard {
 public:
  // `utf8`: the terminal types UTF-8.
  HostKeyboard(int fd, bool utf8) : fd_(fd), utf8_(utf8), decoder_(utf8) {}

  void Pump() override {
    char bytes[256];
    while (fd_ >= 0) {
      const ssize_t n = ::read(fd_, bytes, sizeof bytes);
      if (n > 0) {
        decoder_.Feed(std::string_view(bytes, static_cast<size_t>(n)), Buffer());
        lastByte_ = TheClock().Now();
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // Raw, a terminal with nothing typed says EAGAIN; the end of input
        // or an error is a terminal gone (closed, hung up), which would
        // wake every wait at once.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) TerminalGone();
        break;
      }
    }
    if (decoder_.Holding() && SecondsSince(lastByte_) >= kLoneEscSeconds) {
      decoder_.Flush(Buffer());
    }
  }

  int WaitHandle() const override { return fd_; }

  double SecondsToHeldKey() const override {
    if (!decoder_.Holding()) return -1;
    return std::max(0.0, kLoneEscSeconds - SecondsSince(lastByte_));
  }

  // Half a sequence from before the shell ran means nothing now.
  void ForgetHeld() { decoder_ = KeyDecoder(utf8_); }
  // The terminal is gone: no more keys, and no handle to wait on.
  void LetGo() { fd_ = -1; }

 private:
  int fd_;
  bool utf8_;
  KeyDecoder decoder_;
  ClockReading lastByte_;
};

struct Console {
  Console(int handle, std::string device, const termios& modes, const LocalScreen& screen)
      : fd(handle),
        name(std::move(device)),
        found(modes),
        writer(handle, screen.BeepCount(), charset),
        keyboard(handle, charset == Charset::Utf8),
        generationAtOpen(screen.Generation()) {}
  int fd;  // -1 once the terminal went away
  std::string name;
  termios found;
  // The screen is drawn, and keys read, in what the sysop's locale says the
  // terminal shows.
  Charset charset = LocaleCharset();
  ScreenWriter writer;
  HostKeyboard keyboard;
  // What the screen held when the console opened, so that a run that never
  // drew anything leaves the terminal untouched.
  std::uint64_t generationAtOpen;
  // The generation of what was drawn last; none before the first frame.
  std::optional<std::uint64_t> drawn;
  // Another node's screen shown in place of TheLocalScreen(), once one came,
  // and how many came: the generation of what the console shows then.
  std::optional<ScreenFrame> watched;
  std::uint64_t watchedFrames = 0;
  int waitSource = 0;
};

Console* console = nullptr;
// The terminal that went away, until the framework takes the news.
std::optional<std::string> goneTerminal;

// What the signal path may touch: plain data, set before raw mode starts.
int signalFd = -1;
termios signalFound;
volatile std::sig_atomic_t rawActive = 0;
// The alternate screen is taken at the first frame drawn, not at opening:
// until the drop file is read the door may end without drawing anything.
volatile std::sig_atomic_t onAlternateScreen = 0;

// A resize is noted by its handler and served by the next draw; the pipe
// wakes the wait the door is in.
volatile std::sig_atomic_t resized = 0;
SignalPipe resizes;

void OnResize(int) {
  resized = 1;
  resizes.Note();
}

void WatchResizes() {
  if (resizes.readEnd >= 0) return;
  resizes.Open();
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &resize, nullptr);
}

// A terminal that changed size may have moved or dropped what it showed.
void TakeResize() {
  if (!resized) return;
  resized = 0;
  resizes.Drain();
  console->writer.Invalidate();
}

bool SameDevice(const struct stat& a, const struct stat& b) {
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

int OpenDevice(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// The console's own handle (never standard output's, whose modes the door
// leaves alone), or -1 when there is no console terminal; `name` is set to
// its device.
int OpenConsoleTerminal(const std::vector<std::string>& callerLines, std::string& name) {
  name = EnvironmentValue("APHORIUM_CONSOLE");
  int fd = -1;
  if (!name.empty()) {
    if (name == "none") return -1;
    fd = OpenDevice(name);
  } else {
    if (!isatty(STDOUT_FILENO) || IsCallerLine(STDOUT_FILENO, callerLines)) return -1;
    const char* path = ttyname(STDOUT_FILENO);
    name = path ? path : "/dev/tty";
    fd = OpenDevice(name);
    struct stat mine {};
    struct stat out {};
    if (fd >= 0 &&
        !(fstat(fd, &mine) == 0 && fstat(STDOUT_FILENO, &out) == 0 && SameDevice(mine, out))) {
      close(fd);
      return -1;
    }
    // Another user's terminal (the door run after su) is closed by its name;
    // when it is the controlling one, /dev/tty opens it all the same.
    if (fd < 0 && tcgetsid(STDOUT_FILENO) == getsid(0)) fd = OpenDevice("/dev/tty");
  }
  if (fd >= 0 && !isatty(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

void SetNonBlocking(int fd, bool on) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// Every key reaches the door as typed: no line editing, no echo, and ^C, ^S
// and ^Z are keys, not signals or flow control.
void EnterRaw() {
  rawActive = 1;  // from here on a signal puts back what was found
  termios raw = console->found;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // With one byte wanted, a read with none typed says EAGAIN, and the end
  // of input can only mean a terminal gone.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  SetNonBlocking(console->fd, true);
  tcsetattr(console->fd, TCSANOW, &raw);
}

void LeaveRaw() {
  rawActive = 0;
  if (onAlternateScreen) {
    onAlternateScreen = 0;
    console->writer.Send(kLeaveScreen);
  }
  tcsetattr(console->fd, TCSANOW, &console->found);
  SetNonBlocking(console->fd, false);
}

// What the console shows: a watched node's screen, else the door's own.
ScreenFrame ShownFrame() {
  return console->watched ? *console->watched : ScreenFrame::Of(TheLocalScreen());
}

std::uint64_t ShownGeneration() {
  return console->watched ? console->watchedFrames : TheLocalScreen().Generation();
}

// A sysop's terminal that went away is the sysop's terminal no more: the
// session goes on without a local screen and keyboard. Nothing is put back
// on a terminal that is gone. The keyboard stays installed, with no handle,
// so that what holds it still holds a keyboard.
void TerminalGone() {
  if (!console || console->fd < 0) return;
  rawActive = 0;
  onAlternateScreen = 0;
  signalFd = -1;
  RemoveWaitSource(console->waitSource);
  console->keyboard.LetGo();
  close(console->fd);
  console->fd = -1;
  goneTerminal = console->name;
}

// Draws only when what is shown, or the terminal's size, has changed.
void Draw() {
  TakeResize();
  if (!onAlternateScreen) {
    console->writer.Send(kEnterScreen);
    console->writer.Invalidate();
    onAlternateScreen = 1;
  }
  const std::uint64_t generation = ShownGeneration();
  if (!console->writer.NeedsRepaint() && console->drawn == generation) return;
  console->writer.Draw(ShownFrame());
  console->drawn = generation;
  if (console->writer.Gone()) TerminalGone();
}

// The last frame is drawn, bells and all, and then written once more on the
// normal screen, where the sysop can still read it after the door is gone.
void ShowLastFrame() {
  if (!onAlternateScreen && !console->watched &&
      TheLocalScreen().Generation() == console->generationAtOpen)
    return;
  Draw();
  const ScreenFrame last = ShownFrame();
  LeaveRaw();
  console->writer.Send(kPlainColours + FrameText(last, console->charset));
}

}  // namespace

void OpenSysopTerminal(const std::vector<std::string>& callerLines) {
  if (console) return;
  std::string name;
  const int fd = OpenConsoleTerminal(callerLines, name);
  if (fd < 0) return;
  termios found;
  if (tcgetattr(fd, &found) != 0) {
    close(fd);
    return;
  }
  WatchResizes();
  console = new Console(fd, name, found, TheLocalScreen());
  signalFd = fd;
  signalFound = found;
  AddExitRestore(CloseSysopTerminal, RestoreSysopTerminalFromSignal);
  EnterRaw();
  InstallKeyboard(&console->keyboard);
  // A wait shows the screen here and wakes to repaint after a resize.
  console->waitSource = AddWaitSource({.kind = WaitSource::Kind::WakeUp,
                                       .handle = SysopTerminalResizeHandle,
                                       .shown = RenderLocalScreen});
}

void RenderLocalScreen() {
  if (console && rawActive) Draw();
}

void ShowOnSysopTerminal(const ScreenFrame& frame) {
  if (!console) return;
  // A watch starts afresh: the bells the node rang before are not rung.
  if (!console->watched) console->writer = ScreenWriter(console->fd, frame.beeps, console->charset);
  console->watched = frame;
  ++console->watchedFrames;
  RenderLocalScreen();
}

int SysopTerminalResizeHandle() { return console && rawActive ? resizes.readEnd : -1; }

void CloseSysopTerminal() {
  if (!console) return;
  if (rawActive) ShowLastFrame();
  if (rawActive) LeaveRaw();
  InstallKeyboard(nullptr);
  RemoveWaitSource(console->waitSource);
  if (console->fd >= 0) close(console->fd);
  signalFd = -1;
  delete console;
  console = nullptr;
}

void RestoreSysopTerminalFromSignal() {
  if (!rawActive) return;
  rawActive = 0;
  tcsetattr(signalFd, TCSANOW, &signalFound);
  if (!onAlternateScreen) return;
  onAlternateScreen = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(signalFd, kLeaveScreen, sizeof kLeaveScreen - 1);
}

void SuspendSysopTerminal() {
  if (console && rawActive) LeaveRaw();
}

void ResumeSysopTerminal() {
  if (!console || console->fd < 0 || rawActive) return;
  console->keyboard.ForgetHeld();
  EnterRaw();
}

int SysopTerminalHandle() { return console ? console->fd : -1; }

std::optional<std::string> TakeGoneSysopTerminal() {
  if (!goneTerminal) return std::nullopt;
  return std::exchange(goneTerminal, std::nullopt);
}

}  // namespace aph

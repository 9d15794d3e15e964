#include "platform/sysop_shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string>

#include "platform/end_signals.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/host_io.h"
#include "platform/sysop_terminal.h"

namespace aph {
namespace {

// A shell hung up on that has not ended after this is killed: the door must
// end within a second of an end signal, and a shell left running would hold
// the console after the door.
constexpr auto kHangUpGrace = std::chrono::milliseconds(500);

// The shell's end wakes the door's wait through this, beside the end signals.
SignalPipe shellEnded;

void OnShellEnded(int) { shellEnded.Note(); }

// Everything the child needs, worked out before the fork: after it only
// async-signal-safe calls are made.
struct ShellStart {
  const char* path;
  int terminal;
  // The console is the door's controlling terminal: the shell gets a process
  // group of its own there and the terminal's foreground.
  bool jobControl;
  int openMax;
  int report;  // where the child writes the errno of a start that failed
};

[[noreturn]] void StartFailed(int report) {
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = write(report, &error, sizeof error);
  _exit(127);
}

void CloseHandles(int first, int last) {
  if (first > last) return;
  if (close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0) return;
  for (int fd = first; fd <= last; ++fd) close(fd);
}

// In the forked child: the console as the shell's terminal, no other handle
// of the door's (the caller's line, pipes, a socket from the BBS), and every
// signal as a fresh session has it: the door's ignored SIGPIPE would make a
// pipeline in the shell run on after its reader is gone.
[[noreturn]] void BecomeShell(const ShellStart& start) {
  if (start.jobControl) {
    // SIGTTOU is still blocked, so this group may take the terminal from the
    // background.
    setpgid(0, 0);
    tcsetpgrp(start.terminal, getpid());
  } else {
    // Out of the door's session, so that a terminal the door has from the BBS
    // neither signals the sysop's shell nor is its /dev/tty.
    setsid();
  }
  constexpr int kAboveStdio = STDERR_FILENO + 1;
  const int report = fcntl(start.report, F_DUPFD_CLOEXEC, kAboveStdio);
  if (report < 0) StartFailed(start.report);
  const int terminal = fcntl(start.terminal, F_DUPFD, kAboveStdio);
  if (terminal < 0) StartFailed(report);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (dup2(terminal, fd) < 0) StartFailed(report);
  }
  CloseHandles(kAboveStdio, report - 1);
  CloseHandles(report + 1, start.openMax - 1);

  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  char* const argv[] = {const_cast<char*>(start.path), nullptr};
  execv(start.path, argv);
  StartFailed(report);
}

// True once the shell has ended and is reaped.
bool Reaped(pid_t shell) {
  pid_t got = 0;
  while ((got = waitpid(shell, nullptr, WNOHANG)) < 0 && errno == EINTR) {
  }
  return got == shell || (got < 0 && errno == ECHILD);
}

// Blocks until the shell may have ended or, with `orEndSignal`, an end
// signal arrived; at most `ms` (-1: no limit).
void AwaitShellEnd(int ms, bool orEndSignal) {
  pollfd woken[2] = {{shellEnded.readEnd, POLLIN, 0},
                     {orEndSignal ? EndSignalHandle() : -1, POLLIN, 0}};
  poll(woken, 2, ms);
  shellEnded.Drain();
}

void HangUpGroup(pid_t group) {
  kill(-group, SIGHUP);
  kill(-group, SIGCONT);
}

// As the terminal's hang-up would: SIGHUP, and SIGCONT for a group that is
// stopped, to the shell's group and to a job of its that has the terminal.
void HangUpShell(pid_t shell, const ShellStart& start) {
  HangUpGroup(shell);
  const pid_t foreground = start.jobControl ? tcgetpgrp(start.terminal) : -1;
  if (foreground > 0 && foreground != shell && foreground != getpgrp()) HangUpGroup(foreground);
}

// Waits until the sysop leaves the shell. An end signal does not wait for
// that: the shell is hung up on, and killed when it outlives the grace.
void AwaitShell(pid_t shell, const ShellStart& start) {
  while (!EndSignalled()) {
    if (Reaped(shell)) return;
    AwaitShellEnd(-1, true);
  }
  HangUpShell(shell, start);
  const auto until = std::chrono::steady_clock::now() + kHangUpGrace;
  for (;;) {
    if (Reaped(shell)) return;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    AwaitShellEnd(static_cast<int>(left.count()), false);
  }
  kill(-shell, SIGKILL);
  while (waitpid(shell, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Starts the shell and waits until it ends; the errno of a start that
// failed, or 0.
int StartAndWait(ShellStart start) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  start.report = report[1];
  shellEnded.Open();
  shellEnded.Drain();
  struct sigaction noted {};
  noted.sa_handler = OnShellEnded;
  sigfillset(&noted.sa_mask);
  noted.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  struct sigaction found {};
  sigaction(SIGCHLD, &noted, &found);
  const pid_t child = fork();
  if (child == 0) BecomeShell(start);
  const int forkError = errno;
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    sigaction(SIGCHLD, &found, nullptr);
    return forkError;
  }
  if (start.jobControl) {
    // On both sides of the fork, so that neither order of running leaves the
    // shell outside the foreground.
    setpgid(child, child);
    tcsetpgrp(start.terminal, child);
  }
  // The pipe closes on a successful exec, or brings the errno of a failed one.
  int startError = 0;
  while (read(report[0], &startError, sizeof startError) < 0 && errno == EINTR) {
  }
  close(report[0]);
  AwaitShell(child, start);
  sigaction(SIGCHLD, &found, nullptr);
  return startError;
}

class HostShell final : public SysopShell {
 public:
  bool Available() override { return SysopTerminalHandle() >= 0; }

  void Run() override {
    const std::string named = EnvironmentValue("SHELL");
    const std::string path = named.empty() ? "/bin/sh" : named;
    const int terminal = SysopTerminalHandle();
    // Only a controlling terminal has a foreground group to hand over.
    const pid_t foreground = tcgetpgrp(terminal);
    const ShellStart start{path.c_str(), terminal, foreground > 0,
                           static_cast<int>(std::min<long>(sysconf(_SC_OPEN_MAX), INT_MAX)), -1};

    SuspendSysopTerminal();
    // Taking the terminal back from the background would stop the door.
    sigset_t ttou;
    sigset_t found;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &found);
    const int error = StartAndWait(start);
    if (start.jobControl) tcsetpgrp(terminal, foreground);
    sigprocmask(SIG_SETMASK, &found, nullptr);
    ResumeSysopTerminal();

    // As DOS answered when COMMAND.COM would not load.
    if (error != 0) throw Failure{error == ENOMEM || error == EAGAIN ? 7 : 5, 0, path};
  }
};

HostShell hostShell;
SysopShell* installed = &hostShell;

}  // namespace

SysopShell& TheSysopShell() { return *installed; }

void InstallSysopShell(SysopShell* shell) { installed = shell ? shell : &hostShell; }

}  // namespace aph

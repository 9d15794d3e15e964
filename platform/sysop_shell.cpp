#include "platform/sysop_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/sysop_terminal.h"

namespace aph {
namespace {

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

// Starts the shell and waits until it ends; the errno of a start that
// failed, or 0.
int StartAndWait(ShellStart start) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  start.report = report[1];
  const pid_t child = fork();
  if (child == 0) BecomeShell(start);
  const int forkError = errno;
  close(report[1]);
  if (child < 0) {
    close(report[0]);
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
  // An end signal only interrupts the wait; it is served once the shell is done.
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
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

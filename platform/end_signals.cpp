#include "platform/end_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>

#include "platform/local_console.h"
#include "platform/serial_kit.h"

namespace aph {
namespace {

volatile sig_atomic_t endSignalled = 0;
// A self-pipe: the handler writes to it so that a wait in poll() wakes up. It
// is never drained, so once the end is asked for, every wait returns at once.
int wakeRead = -1;
int wakeWrite = -1;

void OnEndSignal(int) {
  const int saved = errno;
  endSignalled = 1;
  if (wakeWrite >= 0) {
    const char note = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeWrite, &note, 1);
  }
  errno = saved;
}

// A signal that ends the program on the spot (^C sent from outside, an abort,
// a crash) still gives the sysop's terminal and the caller's line back first.
void OnFatalSignal(int signal) {
  RestoreLocalConsoleFromSignal();
  RestoreSerialLine();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void InstallEndSignals() {
  if (wakeRead < 0) {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
      wakeRead = ends[0];
      wakeWrite = ends[1];
    }
  }
  struct sigaction end {};
  end.sa_handler = OnEndSignal;
  sigfillset(&end.sa_mask);
  // No SA_RESTART: a write stalled on flow control must come back and look.
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) sigaction(signal, &end, nullptr);
  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigfillset(&fatal.sa_mask);
  for (int signal : {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    sigaction(signal, &fatal, nullptr);
  }
  IgnoreBrokenPipes();
}

void IgnoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
}

void SleepUnlessEnded(double seconds) {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  const double end = static_cast<double>(until.tv_sec) + until.tv_nsec / 1e9 + seconds;
  for (;;) {
    if (endSignalled) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double left = end - (static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9);
    if (left <= 0) return;
    if (wakeRead >= 0) {
      // The self-pipe is never drained: a signal before the poll still wakes it.
      pollfd wake{wakeRead, POLLIN, 0};
      poll(&wake, 1, static_cast<int>(std::ceil(left * 1000.0)));
    } else {
      const timespec nap{static_cast<time_t>(left),
                         static_cast<long>((left - std::floor(left)) * 1e9)};
      nanosleep(&nap, nullptr);
    }
  }
}

bool EndSignalled() { return endSignalled != 0; }

int EndSignalHandle() { return wakeRead; }

}  // namespace aph

#include "platform/end_signals.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <csignal>

#include "platform/host_io.h"

namespace aph {
namespace {

volatile sig_atomic_t endSignalled = 0;
// Never drained, so once the end is asked for, every wait returns at once.
SignalPipe wake;

void OnEndSignal(int) {
  endSignalled = 1;
  wake.Note();
}

}  // namespace

void InstallEndSignals() {
  wake.Open();
  struct sigaction end {};
  end.sa_handler = OnEndSignal;
  sigfillset(&end.sa_mask);
  // No SA_RESTART: a write stalled on flow control must come back and look.
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) sigaction(signal, &end, nullptr);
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
  const double end =
      static_cast<double>(until.tv_sec) + static_cast<double>(until.tv_nsec) / 1e9 + seconds;
  for (;;) {
    if (endSignalled) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double left =
        end - (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9);
    if (left <= 0) return;
    if (wake.readEnd >= 0) {
      // The self-pipe is never drained: a signal before the poll still wakes it.
      pollfd woken{wake.readEnd, POLLIN, 0};
      poll(&woken, 1, static_cast<int>(std::ceil(left * 1000.0)));
    } else {
      const timespec nap{static_cast<time_t>(left),
                         static_cast<long>((left - std::floor(left)) * 1e9)};
      nanosleep(&nap, nullptr);
    }
  }
}

bool EndSignalled() { return endSignalled != 0; }

int EndSignalHandle() { return wake.readEnd; }

}  // namespace aph

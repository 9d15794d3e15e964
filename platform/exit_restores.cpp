#include "platform/exit_restores.h"

#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace aph {
namespace {

struct Restore {
  void (*normal)();
  void (*fromSignal)();
};

// Plain data the signal path may read: an entry is written before the count
// takes it in.
constexpr int kMostRestores = 8;
Restore restores[kMostRestores];
volatile std::sig_atomic_t restoreCount = 0;

void OnFatalSignal(int signal) {
  for (std::sig_atomic_t i = restoreCount; i-- > 0;) {
    if (restores[i].fromSignal) restores[i].fromSignal();
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A handler the program installed for itself (the door's end signals) stays.
void CatchFatalSignals() {
  struct sigaction restore {};
  restore.sa_handler = OnFatalSignal;
  sigfillset(&restore.sa_mask);
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL) {
      sigaction(signal, &restore, nullptr);
    }
  }
}

}  // namespace

void AddExitRestore(void (*restore)(), void (*restoreFromSignal)()) {
  for (std::sig_atomic_t i = 0; i < restoreCount; ++i) {
    if (restores[i].normal == restore && restores[i].fromSignal == restoreFromSignal) return;
  }
  // The clients are a few fixed places in the program; more is a mistake.
  if (restoreCount == kMostRestores) std::abort();
  if (restoreCount == 0) {
    std::atexit(RunExitRestores);
    CatchFatalSignals();
  }
  restores[restoreCount] = {restore, restoreFromSignal};
  restoreCount = restoreCount + 1;
}

void RunExitRestores() {
  for (std::sig_atomic_t i = restoreCount; i-- > 0;) {
    if (restores[i].normal) restores[i].normal();
  }
}

}  // namespace aph

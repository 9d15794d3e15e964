// Plays a caller on a pty put on APHORIUM_COM1 of the program under test:
// times the round trip of single keys, then how much CPU the program burns
// while the caller sits idle. Exits 1 when a target is missed.
//
//   echo_latency [--keys N] [--idle SECONDS] [--key C] [program [args...]]
//
// The program defaults to echo_loop beside this one; anything that answers a
// key with output can stand in: the door at its menu with --key z, a choice
// it only echoes. Its console is APHORIUM_CONSOLE=none unless the environment
// says otherwise.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/pty_pair.h"

namespace {

constexpr double kMaxP99Ms = 2.0;
constexpr double kMaxIdleCpuSeconds = 0.05;

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

pid_t Start(const std::vector<char*>& command, const aph::test::PtyPair& caller) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("APHORIUM_COM1", caller.SlavePath().c_str(), 1);
    setenv("APHORIUM_CONSOLE", "none", 0);
    execv(command[0], command.data());
    std::perror(command[0]);
    _exit(127);
  }
  return child;
}

void DrainUntilQuiet(aph::test::PtyPair& caller, int quietMs) {
  while (!caller.Receive(4096, quietMs).empty()) {
  }
}

// The program is ready once a key sent to a quiet line is answered (a door's
// opening screens come on their own and do not count).
bool AwaitAnswer(aph::test::PtyPair& caller) {
  for (int tries = 0; tries < 50; ++tries) {
    DrainUntilQuiet(caller, 50);
    caller.Send(".");
    if (!caller.Receive(1, 100).empty()) {
      DrainUntilQuiet(caller, 50);
      return true;
    }
  }
  return false;
}

double Percentile(std::vector<double> sorted, double p) {
  const size_t at = static_cast<size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[at];
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 1000;
  int idleSeconds = 10;
  char fixedKey = 0;  // 0: the keys a to z in turn
  int at = 1;
  for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
    if (std::strcmp(argv[at], "--keys") == 0) keys = std::atoi(argv[at + 1]);
    if (std::strcmp(argv[at], "--idle") == 0) idleSeconds = std::atoi(argv[at + 1]);
    if (std::strcmp(argv[at], "--key") == 0) fixedKey = argv[at + 1][0];
  }
  std::string beside = argv[0];
  beside = beside.substr(0, beside.rfind('/') + 1) + "echo_loop";
  std::vector<char*> command;
  if (at < argc) {
    for (int i = at; i < argc; ++i) command.push_back(argv[i]);
  } else {
    command.push_back(beside.data());
  }
  command.push_back(nullptr);

  std::vector<double> trips;
  {
    aph::test::PtyPair caller;
    const pid_t child = Start(command, caller);
    if (!AwaitAnswer(caller)) {
      std::fprintf(stderr, "echo_latency: %s never answered\n", command[0]);
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      return 1;
    }
    for (int i = 0; i < keys; ++i) {
      const char key = fixedKey ? fixedKey : static_cast<char>('a' + i % 26);
      const double start = NowMs();
      caller.Send(std::string(1, key));
      if (caller.Receive(1, 1000).empty()) {
        std::fprintf(stderr, "echo_latency: no answer to key %d\n", i + 1);
        break;
      }
      trips.push_back(NowMs() - start);
      DrainUntilQuiet(caller, 2);  // the rest of the answer, untimed
    }
    caller.Hangup();
    waitpid(child, nullptr, 0);
  }
  if (trips.empty()) return 1;
  std::sort(trips.begin(), trips.end());
  const double p50 = Percentile(trips, 50);
  const double p99 = Percentile(trips, 99);
  std::printf("round trip of %zu keys: p50 %.3f ms, p99 %.3f ms, max %.3f ms (target p99 < %.1f)\n",
              trips.size(), p50, p99, trips.back(), kMaxP99Ms);

  // Idle: start, one answered key, then nothing until the hang-up. wait4
  // reports the CPU of the whole run, start-up included.
  aph::test::PtyPair caller;
  const pid_t child = Start(command, caller);
  const bool answered = AwaitAnswer(caller);
  sleep(static_cast<unsigned>(idleSeconds));
  const double hangup = NowMs();
  caller.Hangup();
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double ended = NowMs() - hangup;
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  std::printf("idle %d s: %.3f CPU-seconds (target < %.2f); ended %.1f ms after the hang-up\n",
              idleSeconds, cpu, kMaxIdleCpuSeconds, ended);
  return answered && p99 < kMaxP99Ms && cpu < kMaxIdleCpuSeconds ? 0 : 1;
}

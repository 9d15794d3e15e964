// Plays a caller on the program under test: times the round trip of single
// keys and the program's CPU per key, then how much CPU the program burns
// while the caller sits idle. Exits 1 when a target is missed.
//
//   echo_latency [--telnet | --watcher] [--keys N] [--idle SECONDS] [--key C] [program [args...]]
//
// The caller is on a pty put on APHORIUM_COM1, or with --telnet at the client
// end of a TCP connection on 127.0.0.1 whose accepted socket is the program's
// standard input and output, as a BBS host hands over a telnet caller
// (APHORIUM_CALLER=stdio, APHORIUM_PROTOCOL=telnet, and APHORIUM_COM1=stdio
// for a program that knows only the serial kit). That client answers no
// negotiation and takes the program's telnet commands out of what it reads.
//
// With --watcher (a door, its caller on a pty) the keys are timed twice, the
// second time with a sysop watching the node who never reads: the door keeps
// its node socket in a scratch APHORIUM_RUN_DIR, where the watcher connects
// once the door answers. The idle run is left to the runs without it.
//
// The program defaults to echo_loop beside this one; anything that answers a
// key with output can stand in: the door at its menu with --key z, a choice
// it only echoes. Its console is APHORIUM_CONSOLE=none unless the environment
// says otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/door_caller.h"
#include "tests/support/pty_pair.h"

namespace {

constexpr double kMaxP99Ms = 2.0;
constexpr double kMaxIdleCpuSeconds = 0.05;

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The caller's end of the line, whatever carries it.
class Caller {
 public:
  virtual ~Caller() = default;
  // Which line it is, for the figures.
  virtual std::string Line() const = 0;
  // In the child, just before the exec: gives the program its line.
  virtual void HandOver() = 0;
  virtual void Send(std::string_view bytes) = 0;
  // What reached the caller as text: up to `count` bytes, or less when
  // `timeoutMs` passes first.
  virtual std::string Receive(size_t count, int timeoutMs) = 0;
  virtual void Hangup() = 0;
};

class PtyCaller final : public Caller {
 public:
  std::string Line() const override { return "on a pty"; }
  void HandOver() override { setenv("APHORIUM_COM1", pty_.SlavePath().c_str(), 1); }
  void Send(std::string_view bytes) override { pty_.Send(bytes); }
  std::string Receive(size_t count, int timeoutMs) override {
    return pty_.Receive(count, timeoutMs);
  }
  void Hangup() override { pty_.Hangup(); }

 private:
  aph::test::PtyPair pty_;
};

// Takes telnet commands out of the bytes a telnet client reads, across
// reads; counts them. Not the door's TelnetFilter: that reads a caller, whose
// CR LF is one Enter, where a client keeps every byte of text.
class TelnetReader {
 public:
  void Take(std::string_view bytes, std::string& text) {
    constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
    for (const char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      switch (state_) {
        case State::kText:
          if (b == kIac) {
            state_ = State::kIac;
          } else {
            text += c;
          }
          break;
        case State::kIac:
          state_ = State::kText;
          if (b == kIac) {
            text += c;
          } else if (b >= kWill && b <= kDont) {
            state_ = State::kOption;
          } else if (b == kSb) {
            state_ = State::kSub;
          } else {
            ++commands_;
          }
          break;
        case State::kOption:
          state_ = State::kText;
          ++commands_;
          break;
        case State::kSub:
          if (b == kIac) state_ = State::kSubIac;
          break;
        case State::kSubIac:
          state_ = b == kSe ? State::kText : State::kSub;
          if (b == kSe) ++commands_;
          break;
      }
    }
  }
  int Commands() const { return commands_; }

 private:
  enum class State { kText, kIac, kOption, kSub, kSubIac };
  State state_ = State::kText;
  int commands_ = 0;
};

class TelnetCaller final : public Caller {
 public:
  TelnetCaller() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const auto at = reinterpret_cast<sockaddr*>(&address);
    if (listener < 0 || bind(listener, at, length) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, at, &length) != 0) {
      throw std::runtime_error("no TCP on 127.0.0.1");
    }
    client_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client_ < 0 || connect(client_, at, length) != 0) {
      throw std::runtime_error("no TCP on 127.0.0.1");
    }
    door_ = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (door_ < 0) throw std::runtime_error("no TCP on 127.0.0.1");
    // Each key leaves at once, as a telnet client in character mode sends it.
    const int on = 1;
    setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~TelnetCaller() override {
    Hangup();
    close(door_);
  }
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  std::string Line() const override {
    return "through a telnet socket (" + std::to_string(reader_.Commands()) +
           " telnet commands ignored)";
  }
  void HandOver() override {
    dup2(door_, STDIN_FILENO);
    dup2(door_, STDOUT_FILENO);
    setenv("APHORIUM_CALLER", "stdio", 1);
    setenv("APHORIUM_PROTOCOL", "telnet", 1);
    setenv("APHORIUM_COM1", "stdio", 1);
  }
  void Send(std::string_view bytes) override {
    while (!bytes.empty() && client_ >= 0) {
      const ssize_t n = send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno != EINTR) return;
      if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  std::string Receive(size_t count, int timeoutMs) override {
    const double deadline = NowMs() + timeoutMs;
    while (text_.size() < count && client_ >= 0) {
      const double left = deadline - NowMs();
      pollfd p{client_, POLLIN, 0};
      if (poll(&p, 1, left > 0 ? static_cast<int>(left + 0.999) : 0) <= 0) {
        if (left <= 0) break;
        continue;
      }
      char chunk[4096];
      const ssize_t n = recv(client_, chunk, sizeof chunk, 0);
      if (n == 0 || (n < 0 && errno != EINTR)) break;  // the program's end is closed
      if (n > 0) reader_.Take(std::string_view(chunk, static_cast<size_t>(n)), text_);
    }
    const std::string got = text_.substr(0, count);
    text_.erase(0, got.size());
    return got;
  }
  void Hangup() override {
    if (client_ >= 0) close(client_);
    client_ = -1;
  }

 private:
  int client_ = -1;
  int door_ = -1;  // the host's side, which the program inherits
  TelnetReader reader_;
  std::string text_;  // read, not yet received
};

std::unique_ptr<Caller> NewCaller(bool telnet) {
  if (telnet) return std::make_unique<TelnetCaller>();
  return std::make_unique<PtyCaller>();
}

// `runDir`: where the door keeps its node socket; empty: where it would.
pid_t Start(const std::vector<char*>& command, Caller& caller, const std::string& runDir = "") {
  const pid_t child = fork();
  if (child == 0) {
    caller.HandOver();
    setenv("APHORIUM_CONSOLE", "none", 0);
    if (!runDir.empty()) setenv("APHORIUM_RUN_DIR", runDir.c_str(), 1);
    execv(command[0], command.data());
    std::perror(command[0]);
    _exit(127);
  }
  return child;
}

void DrainUntilQuiet(Caller& caller, int quietMs) {
  while (!caller.Receive(4096, quietMs).empty()) {
  }
}

// The program is ready once a key sent to a quiet line is answered (a door's
// opening screens come on their own and do not count).
bool AwaitAnswer(Caller& caller) {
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

struct EchoRun {
  std::vector<double> trips;  // sorted
  double cpuPerKeyUs = 0;
  std::string line;
  bool answered = false;
};

// The time `pid` has run on a processor, in microseconds, as the scheduler
// counts it (to the nanosecond, where /proc/PID/stat counts clock ticks).
double CpuUs(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  schedstat >> ns;
  return ns / 1e3;
}

// Starts the program and times `keys` round trips; with `runDir`, a stalled
// watcher is attached for them.
EchoRun TimeKeys(const std::vector<char*>& command, bool telnet, int keys, char fixedKey,
                 const std::string& runDir) {
  EchoRun run;
  const std::unique_ptr<Caller> caller = NewCaller(telnet);
  const pid_t child = Start(command, *caller, runDir);
  run.answered = AwaitAnswer(*caller);
  if (!run.answered) {
    std::fprintf(stderr, "echo_latency: %s never answered\n", command[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return run;
  }
  // A sysop who attaches and never reads.
  const int watcher = runDir.empty() ? -1 : aph::test::ConnectToNodeSocket(runDir);
  if (!runDir.empty() && watcher < 0) {
    std::fprintf(stderr, "echo_latency: no node socket in %s\n", runDir.c_str());
    run.answered = false;
  }
  const double cpuBefore = CpuUs(child);
  for (int i = 0; i < keys && run.answered; ++i) {
    const char key = fixedKey ? fixedKey : static_cast<char>('a' + i % 26);
    const double start = NowMs();
    caller->Send(std::string(1, key));
    if (caller->Receive(1, 1000).empty()) {
      std::fprintf(stderr, "echo_latency: no answer to key %d\n", i + 1);
      break;
    }
    run.trips.push_back(NowMs() - start);
    DrainUntilQuiet(*caller, 2);  // the rest of the answer, untimed
  }
  if (!run.trips.empty()) {
    run.cpuPerKeyUs = (CpuUs(child) - cpuBefore) / static_cast<double>(run.trips.size());
  }
  run.line = caller->Line();
  if (watcher >= 0) {
    int unread = 0;
    ioctl(watcher, FIONREAD, &unread);
    run.line +=
        " with a watcher that never reads (" + std::to_string(unread) + " bytes left unread)";
  }
  caller->Hangup();
  waitpid(child, nullptr, 0);
  if (watcher >= 0) close(watcher);
  std::sort(run.trips.begin(), run.trips.end());
  return run;
}

double Percentile(std::vector<double> sorted, double p) {
  const size_t at = static_cast<size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[at];
}

}  // namespace

int main(int argc, char** argv) {
  bool telnet = false;
  bool watched = false;
  int keys = 1000;
  int idleSeconds = 10;
  char fixedKey = 0;  // 0: the keys a to z in turn
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    if (std::strcmp(argv[at], "--telnet") == 0) {
      telnet = true;
      continue;
    }
    if (std::strcmp(argv[at], "--watcher") == 0) {
      watched = true;
      continue;
    }
    if (at + 1 == argc) break;
    if (std::strcmp(argv[at], "--keys") == 0) keys = std::atoi(argv[at + 1]);
    if (std::strcmp(argv[at], "--idle") == 0) idleSeconds = std::atoi(argv[at + 1]);
    if (std::strcmp(argv[at], "--key") == 0) fixedKey = argv[at + 1][0];
    ++at;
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

  if (telnet && watched) {
    std::fprintf(stderr, "echo_latency: --watcher needs the caller on a pty\n");
    return 2;
  }
  std::vector<EchoRun> runs = {TimeKeys(command, telnet, keys, fixedKey, "")};
  if (watched) {
    char scratch[] = "/tmp/echo_latency.XXXXXX";
    if (!mkdtemp(scratch)) {
      std::perror("echo_latency: mkdtemp");
      return 1;
    }
    runs.push_back(TimeKeys(command, telnet, keys, fixedKey, scratch));
    std::filesystem::remove_all(scratch);
  }
  bool met = true;
  for (const EchoRun& run : runs) {
    if (!run.answered || run.trips.empty()) return 1;
    const double p99 = Percentile(run.trips, 99);
    met = met && p99 < kMaxP99Ms;
    std::printf(
        "round trip of %zu keys %s: p50 %.3f ms, p99 %.3f ms, max %.3f ms (target p99 < %.1f); "
        "CPU per key %.1f us\n",
        run.trips.size(), run.line.c_str(), Percentile(run.trips, 50), p99, run.trips.back(),
        kMaxP99Ms, run.cpuPerKeyUs);
  }
  if (watched) return met ? 0 : 1;

  // Idle: start, one answered key, then nothing until the hang-up. wait4
  // reports the CPU of the whole run, start-up included.
  const std::unique_ptr<Caller> caller = NewCaller(telnet);
  const pid_t child = Start(command, *caller);
  const bool answered = AwaitAnswer(*caller);
  sleep(static_cast<unsigned>(idleSeconds));
  const double hangup = NowMs();
  caller->Hangup();
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double ended = NowMs() - hangup;
  const std::string line = caller->Line();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  std::printf("idle %d s %s: %.3f CPU-seconds (target < %.2f); ended %.1f ms after the hang-up\n",
              idleSeconds, line.c_str(), cpu, kMaxIdleCpuSeconds, ended);
  return answered && met && cpu < kMaxIdleCpuSeconds ? 0 : 1;
}

// Watches the door's node as `pithos --watch` does while a caller on a pty
// works: first the door's CPU per key typed at "Add a quote", in rounds
// without and with a watcher that reads every frame, so that what a frame
// costs the door shows; then a listing of an ANSI QUOTES, sent whole with no
// page prompt, and how often a frame reaches the watcher while it floods the
// line. Exits 1 when a frame fails to come often enough during the flood.
//
//   pithos_watch [--keys N] [--rounds N] [--megabytes N] path/to/pithos
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "terminal/watch_protocol.h"
#include "tests/support/door_caller.h"

namespace {

using aph::test::DoorProcess;
using aph::test::DoorStart;
using aph::test::FarEnd;

constexpr double kMaxGapMs = 300;
constexpr double kPatience = 30;
const std::string kPrompt = "to Continue";

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// An ANSI screen as big as a listing: the save-cursor sequence in its first
// line makes the door send it whole, with no page prompt.
void WriteAnsiQuotes(const std::string& path, long megabytes) {
  std::ofstream out(path, std::ios::binary);
  out << "\x1b[s\x1b[1;36mThe whole file at once\x1b[0m\r\n";
  const std::string pad(40, '~');
  char line[128];
  for (long n = 1, written = 0; written < megabytes * 1024 * 1024; ++n) {
    const int size =
        std::snprintf(line, sizeof line, "\x1b[1;33m%08ld\x1b[0;37m %s\r\n", n, pad.c_str());
    out.write(line, size);
    written += size;
  }
}

// The sysop's end of the node socket, reading and decoding all it is sent.
class Watcher {
 public:
  explicit Watcher(const std::string& runDir) : fd_(aph::test::ConnectToNodeSocket(runDir)) {}
  ~Watcher() {
    if (fd_ >= 0) close(fd_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  int Handle() const { return fd_; }
  // Takes what came, waiting up to `ms` for it: how many frames.
  int Take(int ms) {
    pollfd readable{fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&readable, 1, ms) <= 0) return 0;
    char chunk[65536];
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n <= 0) return 0;
    bytes_ += n;
    std::vector<aph::WatchMessage> messages;
    decoder_.Feed(std::string_view(chunk, static_cast<size_t>(n)), messages);
    const auto framesCame = std::ranges::count_if(messages, [](const aph::WatchMessage& message) {
      return std::holds_alternative<aph::ScreenFrame>(message);
    });
    frames_ += static_cast<int>(framesCame);
    return static_cast<int>(framesCame);
  }
  long Bytes() const { return bytes_; }
  int Frames() const { return frames_; }

 private:
  int fd_;
  long bytes_ = 0;
  int frames_ = 0;
  aph::WatchDecoder decoder_;
};

// A door started in `dir` with its caller on a pty, brought to the menu.
struct DoorAtTheMenu {
  DoorAtTheMenu(const std::string& program, const std::string& dir)
      : door(program, StartIn(dir, caller)) {
    ready = caller.Await("\x1b[6n", kPatience);
    caller.Type("\x1b[24;80R");
    ready = ready && caller.Await(kPrompt, kPatience);
    caller.Type("\r");
    ready = ready && caller.Await("Enter choice: ", kPatience);
  }

  static DoorStart StartIn(const std::string& dir, const FarEnd& caller) {
    DoorStart start;
    start.dir = dir;
    start.com1 = caller.Device();
    return start;
  }

  FarEnd caller;
  DoorProcess door;
  bool ready = false;
};

struct Round {
  double cpuPerKeyUs = 0;
  int frames = 0;
  long bytes = 0;
};

// Types `keys` keys, each once the last was answered; with a watcher, each
// answer's frame is taken in before the next key.
Round TypeKeys(FarEnd& caller, const DoorProcess& door, int keys, Watcher* watcher) {
  const double cpu = door.CpuSeconds();
  for (int i = 0; i < keys; ++i) {
    const size_t before = caller.Seen().size();
    caller.Type("A");
    for (const double start = NowMs(); caller.Seen().size() == before && NowMs() - start < 1000;)
      caller.Drain(0.001);
    if (watcher) watcher->Take(20);
    caller.Forget();
  }
  Round round;
  round.cpuPerKeyUs = (door.CpuSeconds() - cpu) * 1e6 / keys;
  if (watcher) {
    while (watcher->Take(5) > 0) {
    }
    round.frames = watcher->Frames();
    round.bytes = watcher->Bytes();
  }
  return round;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 300;
  int rounds = 5;
  long megabytes = 30;
  int at = 1;
  for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
    if (std::strcmp(argv[at], "--keys") == 0) keys = std::atoi(argv[at + 1]);
    if (std::strcmp(argv[at], "--rounds") == 0) rounds = std::atoi(argv[at + 1]);
    if (std::strcmp(argv[at], "--megabytes") == 0) megabytes = std::atol(argv[at + 1]);
  }
  if (at >= argc || keys < 1 || rounds < 1) {
    std::fprintf(stderr,
                 "usage: pithos_watch [--keys N] [--rounds N] [--megabytes N] path/to/pithos\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[at]).string();
  char pattern[] = "/tmp/pithos-watch-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("pithos_watch");
    return 2;
  }
  const std::string dir = pattern;
  std::ofstream(dir + "/PITHOS.CNF", std::ios::binary)
      << "DOOR.SYS\r\nBench BBS\r\nJo\r\nSmith\r\n";
  std::ofstream(dir + "/DOOR.SYS", std::ios::binary) << aph::test::CallerDoorSys();
  WriteAnsiQuotes(dir + "/QUOTES", megabytes);

  bool ok = true;
  std::vector<double> unwatched, watched, perFrameUs, bytesPerFrame;
  int framesPerRound = 0;
  // The keys first, a door of their own: "Add a quote" takes them all.
  {
    DoorAtTheMenu typed(program, dir);
    FarEnd& caller = typed.caller;
    const DoorProcess& door = typed.door;
    ok = typed.ready;
    for (int round = 0; ok && round < rounds; ++round) {
      const Round alone = TypeKeys(caller, door, keys, nullptr);
      Watcher watcher(dir + "/run");
      ok = watcher.Handle() >= 0 && watcher.Take(1000) > 0;
      const int first = watcher.Frames();
      const long firstBytes = watcher.Bytes();
      Round seen = TypeKeys(caller, door, keys, &watcher);
      seen.frames -= first;
      seen.bytes -= firstBytes;
      ok = ok && seen.frames > 0;
      if (!ok) break;
      unwatched.push_back(alone.cpuPerKeyUs);
      watched.push_back(seen.cpuPerKeyUs);
      const double extra = (seen.cpuPerKeyUs - alone.cpuPerKeyUs) * keys;
      perFrameUs.push_back(extra / seen.frames);
      bytesPerFrame.push_back(static_cast<double>(seen.bytes) / seen.frames);
      framesPerRound = seen.frames;
    }
    caller.HangUp();
    typed.door.Wait(kPatience);
  }
  if (!ok) {
    std::fprintf(stderr, "pithos_watch: the keys were not answered or not watched\n");
    std::filesystem::remove_all(dir);
    return 1;
  }

  // The flood: the listing's bytes keep the door from every wait until the
  // file is through, and the caller reads them as fast as they come.
  DoorAtTheMenu listed(program, dir);
  FarEnd& caller = listed.caller;
  ok = listed.ready;
  Watcher watcher(dir + "/run");
  ok = ok && watcher.Handle() >= 0 && watcher.Take(1000) > 0;
  caller.Forget();
  caller.Type("L");
  const double started = NowMs();
  std::vector<double> arrivals;
  std::string tail;
  bool through = false;
  while (ok && !through && NowMs() - started < kPatience * 1000) {
    pollfd either[] = {{watcher.Handle(), POLLIN, 0}, {caller.Master(), POLLIN, 0}};
    poll(either, 2, 10);
    if (watcher.Take(0) > 0) arrivals.push_back(NowMs());
    caller.Drain(0);
    tail += caller.Seen();
    caller.Forget();
    through = tail.find(kPrompt) != std::string::npos;
    tail.erase(0, tail.size() > kPrompt.size() ? tail.size() - kPrompt.size() : 0);
  }
  const double ended = NowMs();
  caller.Type("\rq");
  listed.door.Wait(kPatience);
  std::filesystem::remove_all(dir);
  if (!ok || !through) {
    std::fprintf(stderr, "pithos_watch: the listing did not run through\n");
    return 1;
  }
  double gap = 0;
  double last = started;
  for (const double arrival : arrivals) {
    gap = std::max(gap, arrival - last);
    last = arrival;
  }
  gap = std::max(gap, ended - last);

  std::printf("%d rounds of %d keys: door CPU per key %.1f us unwatched, %.1f us watched\n", rounds,
              keys, Median(unwatched), Median(watched));
  std::printf(
      "a frame to the watcher: %.1f us of the door's CPU, %.0f bytes (medians; %d frames a "
      "round)\n",
      Median(perFrameUs), Median(bytesPerFrame), framesPerRound);
  std::printf(
      "%ld MB ANSI listing in %.0f ms: %zu frames meanwhile, the longest wait for one %.0f ms "
      "(target <= %.0f)\n",
      megabytes, ended - started, arrivals.size(), gap, kMaxGapMs);
  return gap <= kMaxGapMs ? 0 : 1;
}

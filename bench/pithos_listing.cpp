// Lists a 100 MB QUOTES through two doors side by side, one with its caller
// on a pty and one with its caller on a telnet socket that is the door's
// standard input and output, as BBS hosts run it; the samples are taken from
// the two in turn, so both meet the same load. Each caller presses Enter at
// every page prompt: a page is timed from the key to the next prompt, and,
// every so often, the same page's bytes are written to the same line in one
// write by this process. Before the listing, the way back to the menu is
// timed (the title's Enter, then "E" at the first page of a listing, again
// and again). Then the door's CPU per page against the CPU of that one
// write, and the doors' peak memory. Nothing is started per sample. Exits 1
// when a target is missed.
//
//   pithos_listing [--megabytes N] [--write-every N] [--menus N] path/to/pithos
#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/door_caller.h"

namespace {

using aph::test::DoorEnd;
using aph::test::DoorProcess;
using aph::test::DoorStart;
using aph::test::FarEnd;

constexpr double kMaxPageRatio = 2.0;
constexpr double kMaxPageCpuRatio = 3.0;
constexpr double kMaxTelnetRatio = 2.0;
constexpr long kMaxRssKb = 8 * 1024;
constexpr double kPatience = 30;
// Both prompts, as an ANSI caller gets them, start so and end with a blink
// reset; the page prompt goes on with " or" and "<E> to Exit".
const std::string kPrompt = "to Continue";
const std::string kBlinkReset = "\x1b[0m";
const std::string kPagePromptEnd = "> to Exit\x1b[0m";
// The menu ends with its prompt and the blank that clears column 44 behind it.
const std::string kMenuPrompt = "Enter choice: ";
const std::string kMenuEnd = "\x1b[8;44f\x1b[1;37;40m ";

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double ThreadCpuUs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Records of three lines of about 60 characters and "+", CR LF ended.
void WriteQuotes(const std::string& path, long megabytes) {
  std::ofstream out(path, std::ios::binary);
  const std::string pad(48, '~');
  char record[256];
  for (long n = 1, written = 0; written < megabytes * 1024 * 1024; ++n) {
    const int size =
        std::snprintf(record, sizeof record, "%08ld a %s\r\n%08ld b %s\r\n%08ld c %s\r\n+\r\n", n,
                      pad.c_str(), n, pad.c_str(), n, pad.c_str());
    out.write(record, size);
    written += size;
  }
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5)];
}

// One door and its caller, with what was timed.
struct Caller {
  explicit Caller(bool overTelnet)
      : telnet(overTelnet),
        end(telnet ? std::make_unique<FarEnd>(FarEnd::OverTcp{}) : std::make_unique<FarEnd>()),
        enter(telnet ? std::string("\r\0", 2) : std::string("\r")) {}

  const char* Line() const { return telnet ? "telnet" : "pty"; }

  bool telnet;
  std::unique_ptr<FarEnd> end;
  std::string enter;
  std::string dir;
  std::unique_ptr<DoorProcess> door;
  // Where this process writes the anchor: the door's side of the line.
  int doorSide = -1;
  bool ok = true;
  bool listing = true;
  std::vector<double> menus, pages, writes, writeCpus;
  double pagingCpuSeconds = 0;
  DoorEnd ended;
};

void Start(Caller& caller, const std::string& program, const std::string& dir) {
  caller.dir = dir;
  DoorStart start;
  start.dir = dir;
  if (caller.telnet) {
    start.com1 = "/dev/null";
    start.socket = caller.end->DoorSocket();
    start.socketOnStdio = true;
    start.env = {{"APHORIUM_CALLER", "stdio"}, {"APHORIUM_PROTOCOL", "telnet"}};
    caller.doorSide = caller.end->DoorSocket();
  } else {
    start.com1 = caller.end->Device();
    caller.doorSide = ::open(caller.end->Device().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  }
  caller.door = std::make_unique<DoorProcess>(program, start);
  caller.ok = caller.doorSide >= 0;
}

// Whatever the line, a write that never blocks: a page larger than the line
// holds cannot stall both ends.
ssize_t WriteSome(const Caller& caller, const char* bytes, size_t size) {
  if (caller.telnet) return ::send(caller.doorSide, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  return ::write(caller.doorSide, bytes, size);
}

// The time the same bytes take when this process writes them to the door's
// side of the line at once, until the far end has them all; and the CPU
// this process spent in the writes.
void TimeOneWrite(Caller& caller, const std::string& page) {
  FarEnd& line = *caller.end;
  line.Forget();
  double cpu = 0;
  const double start = NowMs();
  const double deadline = start + kPatience * 1000;
  size_t written = 0;
  while (line.Seen().size() < page.size() && NowMs() < deadline) {
    if (written == page.size()) {
      line.Drain(0.001);
      continue;
    }
    const double before = ThreadCpuUs();
    const ssize_t n = WriteSome(caller, page.data() + written, page.size() - written);
    cpu += ThreadCpuUs() - before;
    if (n > 0) written += static_cast<size_t>(n);
    line.Drain(0);
  }
  caller.writes.push_back(NowMs() - start);
  caller.writeCpus.push_back(cpu);
  line.Forget();
}

bool AwaitMenu(FarEnd& line) {
  return line.Await(kMenuPrompt, kPatience) && line.Await(kMenuEnd, kPatience);
}

// The ANSI probe answered, which each door waits for at once.
void AnswerProbe(Caller& caller) {
  caller.ok = caller.ok && caller.end->Await("\x1b[6n", kPatience);
  caller.end->Type("\x1b[24;80R");
}

// From a "Press <ENTER> to Continue" prompt to the menu, timed.
void ToMenu(Caller& caller) {
  FarEnd& line = *caller.end;
  caller.ok = caller.ok && line.Await(kPrompt, kPatience) && line.Await(kBlinkReset, kPatience);
  line.Forget();
  const double pressed = NowMs();
  line.Type(caller.enter);
  caller.ok = caller.ok && AwaitMenu(line);
  caller.menus.push_back(NowMs() - pressed);
}

// A listing begun and left at its first page, which ends at the end prompt:
// Enter there goes back to the menu.
void BackToMenu(Caller& caller) {
  if (!caller.ok) return;
  FarEnd& line = *caller.end;
  line.Type("L");
  caller.ok = line.Await(kPagePromptEnd, kPatience);
  line.Type("E");
  ToMenu(caller);
}

void BeginListing(Caller& caller) {
  caller.end->Type("L");
  caller.ok = caller.ok && caller.end->Await(kPagePromptEnd, kPatience);
  caller.pagingCpuSeconds = caller.door->CpuSeconds();
}

// The next page; the listing is over at the end prompt.
void NextPage(Caller& caller, long writeEvery) {
  if (!caller.ok || !caller.listing) return;
  FarEnd& line = *caller.end;
  line.Forget();
  const double pressed = NowMs();
  line.Type(caller.enter);
  caller.ok = line.Await(kPrompt, kPatience) && line.Await(kBlinkReset, kPatience);
  if (!caller.ok) return;
  if (line.Seen().compare(line.Seen().size() - line.Unawaited().size() - 7, 3, " or") != 0) {
    caller.listing = false;
    caller.pagingCpuSeconds = caller.door->CpuSeconds() - caller.pagingCpuSeconds;
    return;
  }
  caller.ok = line.Await(kPagePromptEnd, kPatience);
  caller.pages.push_back(NowMs() - pressed);
  if (caller.pages.size() % static_cast<size_t>(writeEvery) == 1) {
    const std::string page = line.Seen();
    TimeOneWrite(caller, page);
  }
}

void Finish(Caller& caller) {
  caller.end->Type(caller.enter + "q");
  caller.ended = caller.door->Wait(kPatience);
  if (!caller.telnet && caller.doorSide >= 0) ::close(caller.doorSide);
  caller.ok = caller.ok && caller.ended.ended && !caller.pages.empty() && !caller.writes.empty();
}

// The figures of one line; false when its own targets are missed.
bool Report(const Caller& caller) {
  const char* line = caller.Line();
  const double pageP50 = Percentile(caller.pages, 50), pageP99 = Percentile(caller.pages, 99);
  const double writeP50 = Percentile(caller.writes, 50), writeP99 = Percentile(caller.writes, 99);
  const double pageCpuUs = caller.pagingCpuSeconds * 1e6 / static_cast<double>(caller.pages.size());
  const double writeCpuUs = Percentile(caller.writeCpus, 50);
  std::printf("%s: Enter -> menu (%zu samples): p50 %.3f ms, p99 %.3f ms\n", line,
              caller.menus.size(), Percentile(caller.menus, 50), Percentile(caller.menus, 99));
  std::printf("%s: %zu pages: page p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", line,
              caller.pages.size(), pageP50, pageP99, Percentile(caller.pages, 100));
  std::printf("%s: one write of the same page (%zu samples): p50 %.3f ms, p99 %.3f ms\n", line,
              caller.writes.size(), writeP50, writeP99);
  std::printf("%s: ratio page/write: p50 %.2f, p99 %.2f (target <= %.1f)\n", line,
              pageP50 / writeP50, pageP99 / writeP99, kMaxPageRatio);
  std::printf(
      "%s: door CPU per page %.1f us, one write's CPU p50 %.1f us: ratio %.2f (target <= "
      "%.1f)\n",
      line, pageCpuUs, writeCpuUs, pageCpuUs / writeCpuUs, kMaxPageCpuRatio);
  std::printf("%s: door peak RSS %ld kB (target < %ld kB), CPU %.2f s\n", line,
              caller.ended.peakRssKb, kMaxRssKb, caller.ended.cpuSeconds);
  return pageP50 <= kMaxPageRatio * writeP50 && pageP99 <= kMaxPageRatio * writeP99 &&
         pageCpuUs <= kMaxPageCpuRatio * writeCpuUs && caller.ended.peakRssKb < kMaxRssKb;
}

}  // namespace

int main(int argc, char** argv) {
  long megabytes = 100;
  long writeEvery = 100;
  long menus = 200;
  int at = 1;
  for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
    if (std::strcmp(argv[at], "--megabytes") == 0) megabytes = std::atol(argv[at + 1]);
    if (std::strcmp(argv[at], "--write-every") == 0) writeEvery = std::atol(argv[at + 1]);
    if (std::strcmp(argv[at], "--menus") == 0) menus = std::atol(argv[at + 1]);
  }
  if (at >= argc || writeEvery < 1) {
    std::fprintf(stderr,
                 "usage: pithos_listing [--megabytes N] [--write-every N] [--menus N] pithos\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[at]).string();
  char pattern[] = "/tmp/pithos-listing-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("pithos_listing");
    return 2;
  }
  const std::string scratch = pattern;
  WriteQuotes(scratch + "/QUOTES", megabytes);

  Caller callers[] = {Caller(false), Caller(true)};
  for (Caller& caller : callers) {
    const std::string dir = scratch + "/" + caller.Line();
    std::filesystem::create_directory(dir);
    WriteFile(dir + "/PITHOS.CNF", "DOOR.SYS\r\nBench BBS\r\nJo\r\nSmith\r\n");
    WriteFile(dir + "/DOOR.SYS", aph::test::CallerDoorSys());
    std::filesystem::create_hard_link(scratch + "/QUOTES", dir + "/QUOTES");
    Start(caller, program, dir);
  }
  for (Caller& caller : callers) AnswerProbe(caller);
  for (Caller& caller : callers) ToMenu(caller);
  for (long n = 0; n < menus; ++n) {
    for (Caller& caller : callers) BackToMenu(caller);
  }
  for (Caller& caller : callers) BeginListing(caller);
  for (bool going = true; going;) {
    going = false;
    for (Caller& caller : callers) {
      NextPage(caller, writeEvery);
      going = going || (caller.ok && caller.listing);
    }
  }
  for (Caller& caller : callers) Finish(caller);
  std::filesystem::remove_all(scratch);

  bool met = true;
  for (const Caller& caller : callers) {
    if (!caller.ok) {
      std::fprintf(stderr, "pithos_listing: the listing on the %s did not run through\n",
                   caller.Line());
      return 1;
    }
    met = Report(caller) && met;
  }
  const Caller& pty = callers[0];
  const Caller& telnet = callers[1];
  const double menuRatio = Percentile(telnet.menus, 50) / Percentile(pty.menus, 50);
  const double pageRatio = Percentile(telnet.pages, 50) / Percentile(pty.pages, 50);
  std::printf("telnet against pty, p50: Enter -> menu %.2f, page %.2f (target <= %.1f)\n",
              menuRatio, pageRatio, kMaxTelnetRatio);
  return met && menuRatio <= kMaxTelnetRatio && pageRatio <= kMaxTelnetRatio ? 0 : 1;
}

// Lists a 100 MB QUOTES through the door, page by page, as a caller on a pty
// who presses Enter at every page prompt: times each page from the key to the
// next prompt, and, every so often, the same page's bytes written to the same
// pty in one write; then the door's peak memory. Exits 1 when a target is
// missed.
//
//   pithos_listing [--megabytes N] [--write-every N] path/to/pithos
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/door_caller.h"

namespace {

using aph::test::DoorEnd;
using aph::test::DoorProcess;
using aph::test::DoorStart;
using aph::test::FarEnd;

constexpr double kMaxPageRatio = 2.0;
constexpr long kMaxRssKb = 8 * 1024;
constexpr double kPatience = 30;
// Both prompts, as an ANSI caller gets them, start so and end with a blink
// reset; the page prompt goes on with " or" and "<E> to Exit".
const std::string kPrompt = "to Continue";
const std::string kBlinkReset = "\x1b[0m";
const std::string kPagePromptEnd = "> to Exit\x1b[0m";

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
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
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5)];
}

// The time the same bytes take when this process writes them to the door's
// side of the pty at once, until the far end has them all. The descriptor is
// open from the start and never blocks, so nothing is started per sample
// and a page larger than the pty holds cannot stall both ends.
double OneWriteMs(FarEnd& line, int doorSide, const std::string& page) {
  line.Forget();
  const double start = NowMs();
  const double deadline = start + kPatience * 1000;
  size_t written = 0;
  while (line.Seen().size() < page.size() && NowMs() < deadline) {
    if (written == page.size()) {
      line.Drain(0.001);
      continue;
    }
    const ssize_t n = ::write(doorSide, page.data() + written, page.size() - written);
    if (n > 0) written += static_cast<size_t>(n);
    line.Drain(0);
  }
  const double took = NowMs() - start;
  line.Forget();
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  long megabytes = 100;
  long writeEvery = 100;
  int at = 1;
  for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
    if (std::strcmp(argv[at], "--megabytes") == 0) megabytes = std::atol(argv[at + 1]);
    if (std::strcmp(argv[at], "--write-every") == 0) writeEvery = std::atol(argv[at + 1]);
  }
  if (at >= argc) {
    std::fprintf(stderr, "usage: pithos_listing [--megabytes N] [--write-every N] pithos\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[at]).string();
  char pattern[] = "/tmp/pithos-listing-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("pithos_listing");
    return 2;
  }
  const std::string dir = pattern;
  WriteFile(dir + "/PITHOS.CNF", "DOOR.SYS\r\nBench BBS\r\nJo\r\nSmith\r\n");
  WriteFile(dir + "/DOOR.SYS", aph::test::CallerDoorSys());
  WriteQuotes(dir + "/QUOTES", megabytes);

  FarEnd caller;
  DoorStart start;
  start.dir = dir;
  start.com1 = caller.Device();
  DoorProcess door(program, start);
  const int doorSide = ::open(caller.Device().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  bool ok = caller.Await("\x1b[6n", kPatience);
  caller.Type("\x1b[24;80R");
  ok = ok && caller.Await("to Continue", kPatience);
  caller.Type("\r");
  ok = ok && caller.Await("Enter choice: ", kPatience);
  caller.Type("L");
  ok = ok && caller.Await(kPagePromptEnd, kPatience);

  std::vector<double> pages, writes;
  while (ok && doorSide >= 0) {
    caller.Forget();
    const double pressed = NowMs();
    caller.Type("\r");
    ok = caller.Await(kPrompt, kPatience) && caller.Await(kBlinkReset, kPatience);
    if (caller.Seen().compare(caller.Seen().size() - caller.Unawaited().size() - 7, 3, " or") !=
        0) {
      break;  // the end prompt: the file is through
    }
    ok = ok && caller.Await(kPagePromptEnd, kPatience);
    pages.push_back(NowMs() - pressed);
    if (pages.size() % static_cast<size_t>(writeEvery) == 1) {
      const std::string page = caller.Seen();
      writes.push_back(OneWriteMs(caller, doorSide, page));
    }
  }
  caller.Type("\rq");
  const DoorEnd end = door.Wait(kPatience);
  if (doorSide >= 0) ::close(doorSide);
  std::filesystem::remove_all(dir);
  if (!ok || pages.empty() || writes.empty() || !end.ended) {
    std::fprintf(stderr, "pithos_listing: the listing did not run through\n");
    return 1;
  }

  const double pageP50 = Percentile(pages, 50), pageP99 = Percentile(pages, 99);
  const double writeP50 = Percentile(writes, 50), writeP99 = Percentile(writes, 99);
  std::printf("%ld MB QUOTES, %zu pages: page p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", megabytes,
              pages.size(), pageP50, pageP99, Percentile(pages, 100));
  std::printf("one write of the same page (%zu samples): p50 %.3f ms, p99 %.3f ms\n", writes.size(),
              writeP50, writeP99);
  std::printf("ratio page/write: p50 %.2f, p99 %.2f (target <= %.1f)\n", pageP50 / writeP50,
              pageP99 / writeP99, kMaxPageRatio);
  std::printf("door peak RSS %ld kB (target < %ld kB), CPU %.2f s\n", end.peakRssKb, kMaxRssKb,
              end.cpuSeconds);
  return pageP50 <= kMaxPageRatio * writeP50 && pageP99 <= kMaxPageRatio * writeP99 &&
                 end.peakRssKb < kMaxRssKb
             ? 0
             : 1;
}

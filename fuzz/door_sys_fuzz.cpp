// DOOR.SYS as a BBS may write it: read, written back, read again.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dropfile/door_sys.h"
#include "dropfile/session_info.h"
#include "fuzz/fuzz_dir.h"
#include "platform/failure.h"
#include "tests/support/fake_clock.h"

namespace {

using namespace aph;

constexpr int kLines = 52;
// The date of the last call is rebuilt by position on every read, so it need
// not come back the same from an odd shape.
constexpr int kRebuiltLine = 17;

// Reads `bytes` as DOOR.SYS; false when the reader refused them.
bool Read(std::string_view bytes) {
  fuzz::WriteWhole("DOOR.SYS", bytes);
  ResetSession();
  Session().DropFilePath = "DOOR.SYS";
  try {
    ReadDoorSys();
    return true;
  } catch (const Failure&) {
    return false;
  } catch (const ProgramEnd&) {
    return false;  // too short to be genuine
  }
}

std::string WrittenBack() {
  WriteDoorSys();
  return fuzz::ReadWhole("DOOR.SYS");
}

// The lines of a file the door wrote: every one ended by CR LF, nothing else.
std::vector<std::string> WrittenLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    const std::string line = text.substr(from, end - from);
    if (line.find_first_of("\r\n") != std::string::npos) fuzz::Finding("a CR or LF inside a line");
    lines.push_back(line);
  }
  if (from != text.size()) fuzz::Finding("the written file does not end with CR LF");
  if (lines.size() != kLines) fuzz::Finding("the written file has not 52 lines");
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzDir();
  static test::FakeClock clock;
  if (!Read(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  const std::string first = WrittenBack();
  const std::vector<std::string> firstLines = WrittenLines(first);
  if (!Read(first)) fuzz::Finding("the door refuses the DOOR.SYS it wrote");
  const std::vector<std::string> secondLines = WrittenLines(WrittenBack());
  for (int n = 1; n <= kLines; ++n) {
    if (n != kRebuiltLine && firstLines[n - 1] != secondLines[n - 1]) {
      fuzz::Finding("a field changed on the second read: line " + std::to_string(n));
    }
  }
  return 0;
}

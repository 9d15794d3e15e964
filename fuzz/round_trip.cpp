#include "fuzz/round_trip.h"

#include <vector>

#include "dropfile/drop_file.h"
#include "dropfile/session_info.h"
#include "fuzz/fuzz_dir.h"
#include "platform/failure.h"

namespace aph::fuzz {
namespace {

// Reads `bytes` as the format; false when the reader refused them.
bool Read(const TextDropFile& format, std::string_view bytes) {
  WriteWhole(format.name, bytes);
  ResetSession();
  Session().DropFilePath = format.name;
  try {
    format.read();
    return true;
  } catch (const Failure&) {
    return false;
  } catch (const DropFileRefused&) {
    return false;  // too short to be genuine
  }
}

std::string WrittenBack(const TextDropFile& format) {
  format.write();
  return ReadWhole(format.name);
}

// The lines of a file the door wrote: every one ended by CR LF, nothing else.
std::vector<std::string> WrittenLines(const TextDropFile& format, const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    const std::string line = text.substr(from, end - from);
    if (line.find_first_of("\r\n") != std::string::npos) Finding("a CR or LF inside a line");
    lines.push_back(line);
  }
  if (from != text.size()) Finding("the written file does not end with CR LF");
  if (lines.size() < format.fewestLines || lines.size() > format.mostLines) {
    Finding("the written file has " + std::to_string(lines.size()) + " lines");
  }
  return lines;
}

}  // namespace

void RoundTrip(const TextDropFile& format, std::string_view bytes) {
  FuzzDir();
  if (!Read(format, bytes)) return;
  const std::string first = WrittenBack(format);
  const std::vector<std::string> firstLines = WrittenLines(format, first);
  if (!Read(format, first)) Finding("the door refuses the " + format.name + " it wrote");
  const std::vector<std::string> secondLines = WrittenLines(format, WrittenBack(format));
  if (secondLines.size() != firstLines.size()) Finding("the second file has another line count");
  for (size_t n = 1; n <= firstLines.size(); ++n) {
    if (!format.rebuilt.contains(static_cast<int>(n)) && firstLines[n - 1] != secondLines[n - 1]) {
      Finding("a field changed on the second read: line " + std::to_string(n));
    }
  }
}

}  // namespace aph::fuzz

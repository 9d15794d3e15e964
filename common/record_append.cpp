/*
 * Checks and builds the whole record before opening the file, so a refused line neither creates
 * nor changes it.
 */
#include "common/record_append.h"

#include "common/append_whole.h"
#include "platform/dos_file.h"
#include "platform/failure.h"

namespace aph {
namespace {

constexpr size_t kTextLines = 3;

// A CR or LF inside would split the line when read back; other control codes and the empty line
// pass.
bool Storable(const std::string& line) {
  return line != "+" && line.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

void AppendRecord(std::string_view dosName, std::span<const std::string> lines) {
  if (lines.size() != kTextLines) throw Failure{5};
  std::string record;
  for (const std::string& line : lines) {
    if (!Storable(line)) throw Failure{5};
    record += line.empty() ? std::string(" ") : line;
    record += "\r\n";
  }
  record += "+\r\n";
  DosFile file = OpenLocked(dosName, OpenMode::Append);
  AppendWhole(file, [&] { file.Write(record); });
}

}  // namespace aph

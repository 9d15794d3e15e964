/*
 * Cleans single lines for storage, and builds a record in memory before the file is opened, so a
 * refused line leaves the file alone.
 */
#include "common/quote_record.h"

#include "common/append_whole.h"
#include "platform/dos_file.h"
#include "platform/failure.h"

namespace aph {
namespace {

constexpr size_t kTextLines = 3;

}  // namespace

std::string StoredLine(std::string_view typed) {
  std::string line;
  for (char c : typed) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and be dropped.
    if (static_cast<unsigned char>(c) >= ' ') line += c;
  }
  if (line.empty()) return " ";
  if (line == "+") return "+ ";
  return line;
}

void AppendRecord(std::string_view dosName, std::span<const std::string> lines) {
  if (lines.size() != kTextLines) throw Failure{5};
  std::string record;
  for (const std::string& line : lines) {
    const std::string stored = StoredLine(line);
    // A "+" is refused here, as StoredLine turns it into "+ ".
    if (!line.empty() && stored != line) throw Failure{5};
    record += stored;
    record += "\r\n";
  }
  record += "+\r\n";
  DosFile file = OpenLocked(dosName, OpenMode::Append);
  AppendWhole(file, [&] { file.Write(record); });
}

}  // namespace aph

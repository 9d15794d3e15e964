#include "common/record_append.h"

#include "platform/failure.h"

namespace aph {
namespace {

constexpr size_t kTextLines = 3;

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
  AppendAllOrNothing(file, [&] { file.Write(record); });
}

void AppendAllOrNothing(DosFile& file, const std::function<void()>& append) {
  const auto before = file.Length();
  try {
    append();
  } catch (const Failure&) {
    try {
      file.Truncate(before);
    } catch (const Failure&) {
      // The original failure is the one to report.
    }
    throw;
  }
}

}  // namespace aph

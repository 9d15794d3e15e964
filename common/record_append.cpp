#include "common/record_append.h"

#include "platform/dos_file.h"
#include "platform/failure.h"

namespace aph {

void AppendRecord(std::string_view dosName, std::span<const std::string> lines) {
  std::string record;
  for (const std::string& line : lines) record += (line.empty() ? " " : line) + "\r\n";
  record += "+\r\n";
  for (;;) {
    DosFile file(dosName, OpenMode::Append);
    file.LockExclusive();
    // The merger renames the file under this lock; then the record belongs
    // in the new file of this name.
    if (!file.StillNamed()) continue;
    const auto before = file.Length();
    try {
      file.Write(record);
    } catch (const Failure&) {
      try {
        file.Truncate(before);
      } catch (const Failure&) {
        // The original failure is the one to report.
      }
      throw;
    }
    return;
  }
}

}  // namespace aph

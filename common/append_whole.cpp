/*
 * Both overloads end in the second, which takes the length before the append as the point to cut
 * back to; only a Failure triggers that cut.
 */
#include "common/append_whole.h"

#include "platform/failure.h"

namespace aph {

void AppendWhole(std::string_view dosName, std::string_view bytes) {
  DosFile file(dosName, OpenMode::Append);
  AppendWhole(file, [&] { file.Write(bytes); });
}

void AppendWhole(DosFile& file, const std::function<void()>& append) {
  const auto before = file.Length();
  try {
    append();
  } catch (const Failure&) {
    try {
      file.Truncate(before);
    } catch (const Failure&) {
      // The write's failure is the one to report.
    }
    throw;
  }
}

}  // namespace aph

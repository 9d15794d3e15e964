#include "merge/line_copy.h"

#include <memory>
#include <string>

#include "common/text_file.h"

namespace aph {

void CopyLines(DosFile& from, const CopiedBytes& write, const LinesWritten& linesWritten,
               size_t blockSize) {
  auto block = std::make_unique<char[]>(blockSize);
  std::string out;
  // Lone line ends double at most.
  out.reserve(2 * blockSize);
  // The previous block ended in a CR; an LF that starts this one belongs to it.
  bool crEnded = false;
  bool lineOpen = false;
  for (;;) {
    const size_t n = from.Read(block.get(), blockSize);
    if (n == 0) break;
    const char* p = block.get();
    const char* const end = p + n;
    if (crEnded && *p == '\n') ++p;
    crEnded = false;
    std::int64_t lines = 0;
    // Bytes from `run` on go out as they are; CR LF line ends need no change.
    const char* run = p;
    while (const char* lineEnd = FindLineEnd(p, end)) {
      ++lines;
      if (*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n') {
        p = lineEnd + 2;
        continue;
      }
      out.append(run, lineEnd);
      out += "\r\n";
      crEnded = *lineEnd == '\r' && lineEnd + 1 == end;
      p = run = lineEnd + 1;
    }
    out.append(run, end);
    lineOpen = !IsLineEnd(end[-1]);
    write(out);
    out.clear();
    if (lines > 0) linesWritten(lines);
  }
  if (lineOpen) {
    write("\r\n");
    linesWritten(1);
  }
}

}  // namespace aph

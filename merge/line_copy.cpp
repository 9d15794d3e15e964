#include "merge/line_copy.h"

#include <string>

#include "common/line_scan.h"

namespace aph {

void CopyLines(DosFile& from, const CopiedBytes& write, const LinesWritten& linesWritten,
               size_t blockSize) {
  FileBlock block(blockSize);
  // A block's lines as they go out, when some end otherwise than in CR LF.
  std::string mended;
  // The previous block ended in a CR; an LF that starts this one belongs to it.
  bool crEnded = false;
  bool lineOpen = false;
  for (;;) {
    const size_t n = from.Read(block.Data(), block.Size());
    if (n == 0) break;
    const char* p = block.Data();
    const char* const end = p + n;
    if (crEnded && *p == '\n') ++p;
    // Bytes from `run` on go out as they are.
    const char* run = p;
    mended.clear();
    const std::int64_t lines = ScanLineEnds(p, end, [&](const char* lineEnd) {
      mended.append(run, lineEnd).append("\r\n");
      run = lineEnd + 1;
    });
    crEnded = end[-1] == '\r';
    lineOpen = !IsLineEnd(end[-1]);
    if (run == p) {
      if (p < end) write(std::string_view(p, end));
    } else {
      mended.append(run, end);
      write(mended);
    }
    if (lines > 0) linesWritten(lines);
  }
  if (lineOpen) {
    write("\r\n");
    linesWritten(1);
  }
}

}  // namespace aph

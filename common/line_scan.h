#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace aph {

// A line ends at CR or at LF; these two are the one rule every reader and
// the merger's copy follow.
inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The first CR or LF in [from, end), or null.
const char* FindLineEnd(const char* from, const char* end);

// Given each line end in [from, end) that is not a CR LF pair: a lone LF, a
// lone CR, or a CR as the last byte (what follows is not known).
using OddLineEnd = std::function<void(const char* lineEnd)>;
// The lines that end in [from, end), a CR LF pair counting once; `odd` gets
// the line ends that are not pairs, in order. One pass, whatever the lines.
std::int64_t ScanLineEnds(const char* from, const char* end, const OddLineEnd& odd);

struct Separators {
  std::int64_t count = 0;
  // The "+" of the last one counted; null when none was.
  const char* last = nullptr;
};

// The lines that are exactly "+" in [from, end), up to the `most`th: a "+"
// that starts a line (`startsLine` says whether `from` does) with a line end
// after it. The last byte is left out, as what follows it is not known here.
Separators FindSeparators(const char* from, const char* end, bool startsLine, std::int64_t most);

// The ways of FindSeparators this processor runs, fastest first; they differ
// in the instructions only, which the tests hold to one answer.
using SeparatorScan = Separators (*)(const char* from, const char* end, bool startsLine,
                                     std::int64_t most);
std::vector<SeparatorScan> SeparatorScans();

}  // namespace aph

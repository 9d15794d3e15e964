#include "common/text_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/failure.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aph {
namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr size_t kWriteBuffer = 64 * 1024;

// The scans look at the text 64 bytes at a time, as one bit a byte.
constexpr size_t kChunk = 64;

// Bit i set where chunk[i] is `byte`, for i below `n` (at most 64).
std::uint64_t BytesEqual(const char* chunk, size_t n, char byte) {
  std::uint64_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits |= std::uint64_t{chunk[i] == byte} << i;
  return bits;
}

#if defined(__SSE2__)
[[gnu::always_inline]] inline std::uint64_t ChunkEqual(const char* chunk, char byte) {
  const __m128i wanted = _mm_set1_epi8(byte);
  const auto* at = reinterpret_cast<const __m128i*>(chunk);
  const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(at), wanted);
  const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(at + 1), wanted);
  const __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(at + 2), wanted);
  const __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(at + 3), wanted);
  // A chunk without the byte, as most are when it is a "+", takes one test.
  if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) return 0;
  const auto bits = [](__m128i found) {
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(found))};
  };
  return bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
}
#else
[[gnu::always_inline]] inline std::uint64_t ChunkEqual(const char* chunk, char byte) {
  return BytesEqual(chunk, kChunk, byte);
}
#endif

// As BytesEqual, a whole chunk in a few instructions; inlined, as the scans
// below run it for every 64 bytes of a file.
[[gnu::always_inline]] inline std::uint64_t Equal(const char* chunk, size_t n, char byte) {
  return n == kChunk ? ChunkEqual(chunk, byte) : BytesEqual(chunk, n, byte);
}

// The first CR or LF in [from, end), or null.
const char* FindLineEnd(const char* from, const char* end) {
  const auto* lf =
      static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
  const char* limit = lf ? lf : end;
  const auto* cr =
      static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(limit - from)));
  return cr ? cr : lf;
}

struct Separators {
  std::int64_t count = 0;
  // The "+" of the last one counted.
  const char* last = nullptr;
};

// The lines that are exactly "+" in [from, end), up to the `most`th: a "+"
// that starts a line (`startsLine` says whether `from` does) with a line end
// after it. The last byte is left out: what follows it is not known here.
// A "+" is rare between separators, so the chunks pass by quickly.
Separators FindSeparators(const char* from, const char* end, bool startsLine, std::int64_t most) {
  Separators found;
  const char* const known = end - 1;
  for (const char* chunk = from; chunk < known; chunk += kChunk) {
    const size_t n = std::min(kChunk, static_cast<size_t>(known - chunk));
    for (std::uint64_t plus = Equal(chunk, n, '+'); plus != 0; plus &= plus - 1) {
      const char* const at = chunk + std::countr_zero(plus);
      if (!(at == from ? startsLine : IsLineEnd(at[-1])) || !IsLineEnd(at[1])) continue;
      found.last = at;
      if (++found.count == most) return found;
    }
  }
  return found;
}

}  // namespace

std::int64_t ScanLineEnds(const char* from, const char* end, const OddLineEnd& odd) {
  std::int64_t lines = 0;
  // The chunk before ended in a CR, which an LF here pairs with.
  std::uint64_t crBefore = 0;
  for (const char* chunk = from; chunk < end; chunk += kChunk) {
    const size_t n = std::min(kChunk, static_cast<size_t>(end - chunk));
    const std::uint64_t cr = Equal(chunk, n, '\r');
    const std::uint64_t lf = Equal(chunk, n, '\n');
    // An LF just past the chunk pairs with a CR that ends it.
    const std::uint64_t lfAfter = n == kChunk && chunk + kChunk < end && chunk[kChunk] == '\n';
    const std::uint64_t loneLf = lf & ~(cr << 1 | crBefore);
    const std::uint64_t loneCr = cr & ~(lf >> 1 | lfAfter << 63);
    lines += std::popcount(cr) + std::popcount(loneLf);
    for (std::uint64_t at = loneLf | loneCr; at != 0; at &= at - 1) {
      odd(chunk + std::countr_zero(at));
    }
    crBefore = cr >> 63;
  }
  return lines;
}

TextReader::TextReader(std::string_view dosName) : TextReader(DosFile(dosName, OpenMode::Input)) {}

TextReader::TextReader(DosFile file) : file_(std::move(file)), buffer_(kBufferSize) {}

bool TextReader::Fill() {
  if (eof_) return false;
  if (begin_ < end_) return true;
  begin_ = 0;
  end_ = file_.Read(buffer_.Data(), buffer_.Size());
  if (end_ == 0) eof_ = true;
  return end_ > 0;
}

void TextReader::ConsumeLineEnd() {
  const char c = buffer_.Data()[begin_++];
  atLineStart_ = true;
  if (c == '\r' && Fill() && buffer_.Data()[begin_] == '\n') ++begin_;
}

bool TextReader::NextLine(std::string& line) {
  line.clear();
  if (!Fill()) return false;
  for (;;) {
    const char* from = buffer_.Data() + begin_;
    const char* limit = from + std::min(end_ - begin_, kLongestLine - line.size());
    const char* found = FindLineEnd(from, limit);
    const char* stop = found ? found : limit;
    line.append(from, static_cast<size_t>(stop - from));
    begin_ += static_cast<size_t>(stop - from);
    if (found) {
      ConsumeLineEnd();
      return true;
    }
    if (line.size() == kLongestLine) {
      SkipRestOfLine();
      return true;
    }
    if (!Fill()) {
      atLineStart_ = true;
      return true;
    }
  }
}

void TextReader::SkipRestOfLine() {
  while (Fill()) {
    const char* found = FindLineEnd(buffer_.Data() + begin_, buffer_.Data() + end_);
    if (found) {
      begin_ = static_cast<size_t>(found - buffer_.Data());
      ConsumeLineEnd();
      return;
    }
    begin_ = end_;
  }
  atLineStart_ = true;
}

std::string TextReader::ReadLine() {
  std::string line;
  if (!NextLine(line)) throw Failure{62, 0, file_.HostName()};
  return line;
}

std::int64_t TextReader::SkipSeparators(std::int64_t most) {
  std::int64_t passed = 0;
  while (passed < most && Fill()) {
    char* const block = buffer_.Data();
    const char* const from = block + begin_;
    const char* const end = block + end_;
    const Separators found = FindSeparators(from, end, atLineStart_, most - passed);
    passed += found.count;
    if (passed == most) {
      begin_ = static_cast<size_t>(found.last + 1 - block);
      ConsumeLineEnd();
      break;
    }
    // The block's last byte may be a "+" that the next block's first byte,
    // or the end of the file, makes a separator.
    const bool plusStartsLine =
        end[-1] == '+' && (end - 1 == from ? atLineStart_ : IsLineEnd(end[-2]));
    atLineStart_ = IsLineEnd(end[-1]);
    begin_ = end_;
    if (!plusStartsLine) continue;
    if (!Fill()) {
      ++passed;  // "+" as the file's last line
    } else if (IsLineEnd(block[begin_])) {
      ++passed;
      ConsumeLineEnd();
    }
  }
  return passed;
}

TextWriter::TextWriter(std::string_view dosName, OpenMode mode) : file_(dosName, mode) {}

TextWriter::~TextWriter() = default;

void TextWriter::Write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kWriteBuffer) Flush();
}

void TextWriter::WriteLine(std::string_view line) {
  Write(line);
  Write("\r\n");
}

void TextWriter::Flush() {
  file_.Write(buffer_);
  buffer_.clear();
}

void TextWriter::Close() {
  if (!file_.IsOpen()) return;
  Flush();
  file_.Close();
}

Replaced ReplaceLines(std::string_view dosName, std::span<const std::string> lines,
                      ReplaceWay way) {
  std::string bytes;
  for (const std::string& line : lines) bytes.append(line).append("\r\n");
  return ReplaceFile(dosName, bytes, way);
}

}  // namespace aph

#include "common/line_scan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace aph {
namespace {

// The scans look at the text 64 bytes at a time, as one bit a byte.
constexpr size_t kChunk = 64;

// Bit i set where chunk[i] is `byte`, for i below `n` (at most 64).
std::uint64_t BytesEqual(const char* chunk, size_t n, char byte) {
  std::uint64_t bits = 0;
  for (size_t i = 0; i < n; ++i) bits |= std::uint64_t{chunk[i] == byte} << i;
  return bits;
}

// As BytesEqual for a whole chunk, in a few instructions; inlined, as the
// scans run it for every 64 bytes of a file. A chunk without the byte, as
// most are when it is a "+", takes one test.
#if defined(__SSE2__)
[[gnu::always_inline]] inline std::uint64_t ChunkEqual(const char* chunk, char byte) {
  const __m128i wanted = _mm_set1_epi8(byte);
  const auto* at = reinterpret_cast<const __m128i*>(chunk);
  const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(at), wanted);
  const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(at + 1), wanted);
  const __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(at + 2), wanted);
  const __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(at + 3), wanted);
  if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) return 0;
  const auto bits = [](__m128i found) {
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(found))};
  };
  return bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
}

// Bit i set where chunk[i] is a CR or an LF, each 16 bytes read once; a
// line's end is most often in its first chunk.
[[gnu::always_inline]] inline std::uint64_t ChunkLineEnds(const char* chunk) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const auto ends = [&](int part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk) + part);
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
  };
  const __m128i a = ends(0);
  const __m128i b = ends(1);
  const __m128i c = ends(2);
  const __m128i d = ends(3);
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

[[gnu::always_inline]] inline std::uint64_t ChunkLineEnds(const char* chunk) {
  return BytesEqual(chunk, kChunk, '\r') | BytesEqual(chunk, kChunk, '\n');
}
#endif

template <std::uint64_t (*Equal)(const char*, char)>
Separators FindSeparatorsBy(const char* from, const char* end, bool startsLine, std::int64_t most) {
  Separators found;
  const char* const known = end - 1;
  for (const char* chunk = from; chunk < known; chunk += kChunk) {
    const size_t n = std::min(kChunk, static_cast<size_t>(known - chunk));
    std::uint64_t plus = n == kChunk ? Equal(chunk, '+') : BytesEqual(chunk, n, '+');
    for (; plus != 0; plus &= plus - 1) {
      const char* const at = chunk + std::countr_zero(plus);
      if (!(at == from ? startsLine : IsLineEnd(at[-1])) || !IsLineEnd(at[1])) continue;
      found.last = at;
      if (++found.count == most) return found;
    }
  }
  return found;
}

[[gnu::flatten]] Separators FindSeparatorsPlain(const char* from, const char* end, bool startsLine,
                                                std::int64_t most) {
  return FindSeparatorsBy<ChunkEqual>(from, end, startsLine, most);
}

// Half the instructions of the plain scan: with them the count keeps near
// the speed at which the file is read.
#if defined(__x86_64__)
[[gnu::target("avx2")]] inline std::uint64_t ChunkEqualAvx2(const char* chunk, char byte) {
  const __m256i wanted = _mm256_set1_epi8(byte);
  const auto* at = reinterpret_cast<const __m256i*>(chunk);
  const __m256i a = _mm256_cmpeq_epi8(_mm256_loadu_si256(at), wanted);
  const __m256i b = _mm256_cmpeq_epi8(_mm256_loadu_si256(at + 1), wanted);
  const __m256i any = _mm256_or_si256(a, b);
  if (_mm256_testz_si256(any, any)) return 0;
  return std::uint64_t{static_cast<unsigned>(_mm256_movemask_epi8(a))} |
         std::uint64_t{static_cast<unsigned>(_mm256_movemask_epi8(b))} << 32;
}

// Flattened, so that the chunk test is inlined where AVX2 may be used.
[[gnu::target("avx2"), gnu::flatten]] Separators FindSeparatorsAvx2(const char* from,
                                                                    const char* end,
                                                                    bool startsLine,
                                                                    std::int64_t most) {
  return FindSeparatorsBy<ChunkEqualAvx2>(from, end, startsLine, most);
}

bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
#else
constexpr SeparatorScan FindSeparatorsAvx2 = nullptr;
bool HasAvx2() { return false; }
#endif

}  // namespace

// One look at each whole chunk finds a CR or an LF alike; the rest, shorter
// than a chunk, is left to memchr, the LF first so that the CR's search
// stops where the line does.
const char* FindLineEnd(const char* from, const char* end) {
  for (; end - from >= static_cast<std::ptrdiff_t>(kChunk); from += kChunk) {
    const std::uint64_t ends = ChunkLineEnds(from);
    if (ends != 0) return from + std::countr_zero(ends);
  }
  const auto* lf =
      static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
  const char* limit = lf ? lf : end;
  const auto* cr =
      static_cast<const char*>(std::memchr(from, '\r', static_cast<size_t>(limit - from)));
  return cr ? cr : lf;
}

std::int64_t ScanLineEnds(const char* from, const char* end, const OddLineEnd& odd) {
  std::int64_t lines = 0;
  // The chunk before ended in a CR, which an LF here pairs with.
  std::uint64_t crBefore = 0;
  for (const char* chunk = from; chunk < end; chunk += kChunk) {
    const size_t n = std::min(kChunk, static_cast<size_t>(end - chunk));
    const auto equal = [&](char byte) {
      return n == kChunk ? ChunkEqual(chunk, byte) : BytesEqual(chunk, n, byte);
    };
    const std::uint64_t cr = equal('\r');
    const std::uint64_t lf = equal('\n');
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

Separators FindSeparators(const char* from, const char* end, bool startsLine, std::int64_t most) {
  static const SeparatorScan fastest = SeparatorScans().front();
  return fastest(from, end, startsLine, most);
}

std::vector<SeparatorScan> SeparatorScans() {
  std::vector<SeparatorScan> scans;
  if (HasAvx2()) scans.push_back(FindSeparatorsAvx2);
  scans.push_back(FindSeparatorsPlain);
  return scans;
}

}  // namespace aph

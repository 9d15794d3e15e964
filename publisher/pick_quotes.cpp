#include "publisher/pick_quotes.h"

#include <bit>
#include <limits>
#include <string>

#include "common/text_file.h"
#include "platform/clock.h"
#include "publisher/run_state.h"

namespace aph {
namespace {

// SplitMix64: small, and it scatters seeds that differ only in their last
// bits, as clock readings a moment apart do.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  // Uniform in 0 to n - 1: draws below 2^64 mod n are thrown back, so every
  // residue has the same number of draws behind it.
  std::uint64_t Below(std::uint64_t n) {
    const std::uint64_t unevenTail = (0 - n) % n;
    for (;;) {
      const std::uint64_t draw = Next();
      if (draw >= unevenTail) return draw % n;
    }
  }

 private:
  std::uint64_t state_;
};

std::int64_t CountRecords() {
  return TextReader("QUOTES").SkipSeparators(std::numeric_limits<std::int64_t>::max());
}

}  // namespace

std::int64_t ChosenRecord(double seconds, std::int64_t count) {
  if (count <= 0) return 1;
  Generator generator(std::bit_cast<std::uint64_t>(seconds));
  return static_cast<std::int64_t>(generator.Below(static_cast<std::uint64_t>(count))) + 1;
}

void Pickquotes() {
  CurrentSub = "Pickquotes";
  const std::int64_t count = CountRecords();
  const std::int64_t chosen = ChosenRecord(TheClock().Now().secondsSinceMidnight, count);
  TextReader quotes("QUOTES");
  quotes.SkipSeparators(chosen - 1);
  const std::string first = quotes.ReadLine();
  const std::string second = quotes.ReadLine();
  const std::string third = quotes.ReadLine();
  quotes.Close();
  // A failed run leaves the last whole tag.
  const std::string tag[] = {first, second, third};
  ReplaceLines("THETAG.TMP", tag);
}

}  // namespace aph

#include "publisher/pick_quotes.h"

#include <bit>
#include <cstddef>
#include <string>
#include <vector>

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

// Where every `stride_`th record of QUOTES ends, noted by the counting pass,
// so that the selecting pass starts at the one nearest before the chosen
// record rather than at the file's start. A full table drops every other
// mark and doubles the stride: a file of any size is marked in 8 KiB.
class RecordMarks {
 public:
  // Counts the records of `quotes`, read to its end.
  std::int64_t Count(TextReader quotes) {
    version_ = quotes.Version();
    std::int64_t count = 0;
    for (;;) {
      const std::int64_t passed = quotes.SkipSeparators(stride_);
      count += passed;
      if (passed < stride_) return count;
      ends_.push_back(quotes.Offset());
      if (ends_.size() == kMostMarks) Thin();
    }
  }

  // Moves `quotes`, opened at its start, past the first `records` records.
  // A file that changed since it was counted is read from its start, as
  // the marks may not fall on its records.
  void Skip(TextReader& quotes, std::int64_t records) const {
    const auto marked = static_cast<size_t>(records / stride_);
    if (marked > 0 && quotes.Version() == version_) {
      quotes.Seek(ends_[marked - 1]);
      records -= static_cast<std::int64_t>(marked) * stride_;
    }
    quotes.SkipSeparators(records);
  }

 private:
  static constexpr size_t kMostMarks = 1024;

  void Thin() {
    for (size_t i = 0; 2 * i + 1 < ends_.size(); ++i) ends_[i] = ends_[2 * i + 1];
    ends_.resize(ends_.size() / 2);
    stride_ *= 2;
  }

  FileVersion version_;
  // ends_[i]: the offset just past record (i + 1) * stride_.
  std::vector<std::int64_t> ends_;
  std::int64_t stride_ = 1;
};

}  // namespace

std::int64_t ChosenRecord(double seconds, std::int64_t count) {
  if (count <= 0) return 1;
  Generator generator(std::bit_cast<std::uint64_t>(seconds));
  return static_cast<std::int64_t>(generator.Below(static_cast<std::uint64_t>(count))) + 1;
}

void Pickquotes() {
  CurrentSub = "Pickquotes";
  RecordMarks marks;
  const std::int64_t count = marks.Count(TextReader("QUOTES"));
  const std::int64_t chosen = ChosenRecord(TheClock().Now().secondsSinceMidnight, count);
  TextReader quotes("QUOTES");
  marks.Skip(quotes, chosen - 1);
  const std::string first = quotes.ReadLine();
  const std::string second = quotes.ReadLine();
  const std::string third = quotes.ReadLine();
  quotes.Close();
  // A failed run leaves the last whole tag.
  const std::string tag[] = {first, second, third};
  ReplaceLines("THETAG.TMP", tag);
}

}  // namespace aph

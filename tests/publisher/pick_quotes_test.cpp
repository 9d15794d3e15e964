#include "publisher/pick_quotes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "publisher/run_state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

// Readings spread over the whole day, a little over a BIOS tick apart.
double Seed(int i) { return i * 0.8640123; }

TEST(ChosenRecord, EveryRecordEquallyLikely) {
  constexpr int kSeeds = 100000;
  for (const std::int64_t count : {2, 3, 7, 10}) {
    std::vector<int> hits(static_cast<size_t>(count) + 1, 0);
    for (int i = 0; i < kSeeds; ++i) ++hits[static_cast<size_t>(ChosenRecord(Seed(i), count))];
    EXPECT_EQ(hits[0], 0);
    const double expected = static_cast<double>(kSeeds) / static_cast<double>(count);
    double chiSquare = 0;
    for (std::int64_t k = 1; k <= count; ++k) {
      const double d = hits[static_cast<size_t>(k)] - expected;
      chiSquare += d * d / expected;
    }
    // The 0.1% point of chi-square with up to 9 degrees of freedom is 27.9.
    EXPECT_LT(chiSquare, 27.9) << count << " records";
  }
}

TEST(ChosenRecord, StaysInRangeAndNeedsNoRecord) {
  for (const std::int64_t count : {std::int64_t{1}, std::int64_t{5}, std::int64_t{1} << 40}) {
    for (int i = 0; i < 1000; ++i) {
      const std::int64_t chosen = ChosenRecord(Seed(i), count);
      EXPECT_GE(chosen, 1);
      EXPECT_LE(chosen, count);
    }
  }
  EXPECT_EQ(ChosenRecord(1234.5, 0), 1);
}

TEST(ChosenRecord, SeedsAFractionApartChooseDifferently) {
  std::vector<bool> seen(101, false);
  for (int i = 0; i < 1000; ++i)
    seen[static_cast<size_t>(ChosenRecord(3600 + i * 1e-6, 100))] = true;
  int distinct = 0;
  for (bool s : seen) distinct += s;
  EXPECT_GT(distinct, 95);
}

class PickquotesTest : public test::TempDirTest {
 protected:
  // Sets the clock to a reading that chooses record `k` of `count`.
  void ClockChoosing(std::int64_t k, std::int64_t count) {
    for (int i = 0;; ++i) {
      if (ChosenRecord(Seed(i), count) == k) {
        clock_.Set({1996, 3, 5, Seed(i)});
        return;
      }
    }
  }

  test::FakeClock clock_;
};

// Records numbered from 1, named by `name`, of lines `width` bytes or more
// long: each record has its own kind of line end, and no two records of one
// file are the same length.
std::string Records(int count, const std::string& name, int width) {
  const char* const ends[] = {"\r\n", "\n", "\r"};
  std::string text;
  for (int k = 1; k <= count; ++k) {
    const std::string end = ends[k % 3];
    const std::string pad(static_cast<size_t>(width + k % 7), '~');
    for (const char* line : {" a ", " b ", " c "})
      text += name + std::to_string(k) + line + pad + end;
    text += "+" + end;
  }
  return text;
}

// The tag of record `k` of Records(count, name, width).
std::string TagOf(int k, const std::string& name, int width) {
  const std::string pad(static_cast<size_t>(width + k % 7), '~');
  std::string tag;
  for (const char* line : {" a ", " b ", " c "})
    tag += name + std::to_string(k) + line + pad + "\r\n";
  return tag;
}

// Thousands of records over several read blocks: whichever is chosen,
// near the first, the last or any multiple of a power of two, the tag holds
// its own three lines.
TEST_F(PickquotesTest, AnyRecordOfAManyBlockFileIsTakenWhole) {
  constexpr int kCount = 5000;
  WriteFile("QUOTES", Records(kCount, "q", 180));
  for (const int k :
       {1, 2, 3, 8, 9, 10, 1024, 1025, 1026, 2048, 2049, 4096, 4097, 4098, 4999, kCount}) {
    ClockChoosing(k, kCount);
    Pickquotes();
    EXPECT_EQ(ReadFile("THETAG.TMP"), TagOf(k, "q", 180)) << k;
  }
}

// QUOTES changed after it was counted: the chosen record is the one that
// number gives in the file as it is then, found from its start.
TEST_F(PickquotesTest, AFileChangedBetweenThePassesIsReadFromItsStart) {
  constexpr int kCount = 3000;
  const struct {
    std::string name;
    std::function<void()> change;
    int chosen;
    std::string tag;  // empty: input past end, the old tag kept
  } cases[] = {
      {"grown", [&] { WriteFile("QUOTES", Records(kCount + 5, "q", 60)); }, 2999,
       TagOf(2999, "q", 60)},
      {"rewritten in place", [&] { WriteFile("QUOTES", Records(kCount, "n", 90)); }, 2500,
       TagOf(2500, "n", 90)},
      {"replaced",
       [&] {
         WriteFile("NEW", Records(kCount, "r", 30));
         std::filesystem::rename("NEW", "QUOTES");
       },
       1500, TagOf(1500, "r", 30)},
      {"cut short", [&] { WriteFile("QUOTES", Records(1000, "q", 60)); }, 1200, ""},
  };
  for (const auto& c : cases) {
    WriteFile("QUOTES", Records(kCount, "q", 60));
    WriteFile("THETAG.TMP", "old\r\n");
    ClockChoosing(c.chosen, kCount);
    clock_.AtNextReading(c.change);
    if (c.tag.empty()) {
      try {
        Pickquotes();
        ADD_FAILURE() << c.name;
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 62) << c.name;
      }
      EXPECT_EQ(ReadFile("THETAG.TMP"), "old\r\n") << c.name;
    } else {
      Pickquotes();
      EXPECT_EQ(ReadFile("THETAG.TMP"), c.tag) << c.name;
    }
  }
}

TEST_F(PickquotesTest, TakesTheChosenRecordsThreeLines) {
  const std::string quotes =
      "a1\r\na2\r\na3\r\n+\r\n"
      "b1\r\n+ \r\n +\r\n+\r\n"
      "c1\r\n++\r\nc3\r\n+\r\n"
      "tail without separator\r\n";
  const std::vector<std::string> records = {
      "a1\r\na2\r\na3\r\n",
      "b1\r\n+ \r\n +\r\n",
      "c1\r\n++\r\nc3\r\n",
  };
  WriteFile("QUOTES", quotes);
  for (std::int64_t k = 1; k <= 3; ++k) {
    ClockChoosing(k, 3);
    Pickquotes();
    EXPECT_EQ(ReadFile("THETAG.TMP"), records[static_cast<size_t>(k - 1)]) << k;
  }
  EXPECT_EQ(CurrentSub, "Pickquotes");
  EXPECT_EQ(ReadFile("QUOTES"), quotes);
}

TEST_F(PickquotesTest, ShortRecordReadsOnIntoItsSeparator) {
  WriteFile("QUOTES", "a1\r\na2\r\na3\r\n+\r\nb1\r\n+\r\nc1\r\nc2\r\nc3\r\n+\r\n");
  ClockChoosing(2, 3);
  Pickquotes();
  EXPECT_EQ(ReadFile("THETAG.TMP"), "b1\r\n+\r\nc1\r\n");
}

TEST_F(PickquotesTest, LineEndsOfAnyKindAndTheLastWithoutOne) {
  const struct {
    std::string quotes, tag;
  } cases[] = {
      {"a\nb\nc\n+\n", "a\r\nb\r\nc\r\n"},
      {"a\rb\rc\r+", "a\r\nb\r\nc\r\n"},
      {"a\r\n\r\nc", "a\r\n\r\nc\r\n"},
      {std::string("\0\0\r\n\0\r\nz", 8), std::string("\0\0\r\n\0\r\nz\r\n", 10)},
  };
  for (const auto& c : cases) {
    WriteFile("QUOTES", c.quotes);
    Pickquotes();
    EXPECT_EQ(ReadFile("THETAG.TMP"), c.tag);
  }
}

TEST_F(PickquotesTest, FewerThanThreeLinesIsInputPastEndAndKeepsTheOldTag) {
  WriteFile("THETAG.TMP", "old\r\n");
  for (const std::string quotes : {"one line, no separator", "x\r\n+\r\n", "+\r\n"}) {
    WriteFile("QUOTES", quotes);
    try {
      Pickquotes();
      ADD_FAILURE() << quotes;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, 62) << quotes;
    }
    EXPECT_EQ(ReadFile("THETAG.TMP"), "old\r\n");
  }
}

TEST_F(PickquotesTest, MissingQuotesIsFileNotFound) {
  try {
    Pickquotes();
    ADD_FAILURE();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 53);
  }
}

}  // namespace
}  // namespace aph

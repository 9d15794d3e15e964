#include "publisher/pick_quotes.h"

#include <gtest/gtest.h>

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

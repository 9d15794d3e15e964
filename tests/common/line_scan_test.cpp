#include "common/line_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace aph {
namespace {

TEST(ScanLineEnds, CountsLinesAndGivesTheEndsThatAreNoPair) {
  struct Case {
    std::string text;
    std::int64_t lines;
    std::vector<size_t> odd;
  } cases[] = {
      {"", 0, {}},         {"no end", 0, {}},       {"a\r\nb\r\n", 2, {}}, {"a\nb\rc", 2, {1, 3}},
      {"\n\r", 2, {0, 1}}, {"\r\r\n\n", 3, {0, 3}}, {"a\r", 1, {1}},
  };
  for (const auto& c : cases) {
    std::vector<size_t> odd;
    const char* from = c.text.data();
    EXPECT_EQ(ScanLineEnds(from, from + c.text.size(),
                           [&](const char* at) { odd.push_back(static_cast<size_t>(at - from)); }),
              c.lines)
        << c.text;
    EXPECT_EQ(odd, c.odd) << c.text;
  }
}

// Against a byte-by-byte reading, in texts long enough that line ends and
// CR LF pairs fall on every side of the 64-byte steps.
TEST(ScanLineEnds, SameAsReadingByteByByte) {
  std::mt19937 random(19);
  const char alphabet[] = {'a', 'a', 'a', '\r', '\n', '+'};
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  for (int trial = 0; trial < 200; ++trial) {
    std::string text(static_cast<size_t>(trial) * 3, 'a');
    for (char& c : text) c = alphabet[pick(random)];
    std::int64_t lines = 0;
    std::vector<size_t> odd;
    for (size_t i = 0; i < text.size(); ++i) {
      const bool pairedLf = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
      const bool pairedCr = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
      if (text[i] == '\r' || (text[i] == '\n' && !pairedLf)) ++lines;
      if ((text[i] == '\r' && !pairedCr) || (text[i] == '\n' && !pairedLf)) odd.push_back(i);
    }
    std::vector<size_t> found;
    const char* from = text.data();
    EXPECT_EQ(
        ScanLineEnds(from, from + text.size(),
                     [&](const char* at) { found.push_back(static_cast<size_t>(at - from)); }),
        lines)
        << trial;
    EXPECT_EQ(found, odd) << trial;
  }
}

// Against a byte-by-byte reading: texts of each length up to 200 with few
// line ends, so that the first falls in a whole 64-byte step, in the rest
// after the last one, or nowhere.
TEST(FindLineEnd, SameAsReadingByteByByte) {
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> pick(0, 99);
  for (int trial = 0; trial < 400; ++trial) {
    std::string text(static_cast<size_t>(trial) % 201, 'a');
    for (char& c : text) {
      const size_t p = pick(random);
      c = p == 0 ? '\r' : p == 1 ? '\n' : 'a';
    }
    const size_t first = text.find_first_of("\r\n");
    const char* const from = text.data();
    const char* const expected = first == std::string::npos ? nullptr : from + first;
    EXPECT_EQ(FindLineEnd(from, from + text.size()), expected) << trial;
  }
}

// Every way of the scan this processor runs, against a byte-by-byte reading:
// texts of "+", line ends and letters of each length up to 200, so that the
// last 64-byte step holds from 1 to 64 bytes, counted whole and stopped at
// the first, second and third separator.
TEST(FindSeparators, EveryScanAsReadingByteByByte) {
  const std::vector<SeparatorScan> scans = SeparatorScans();
  ASSERT_FALSE(scans.empty());
  std::mt19937 random(41);
  const char alphabet[] = {'a', 'a', '+', '+', '\r', '\n'};
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  for (int trial = 0; trial < 300; ++trial) {
    std::string text(static_cast<size_t>(trial) % 200 + 1, 'a');
    for (char& c : text) c = alphabet[pick(random)];
    const bool startsLine = trial % 2 == 0;
    // The separators a plain reading finds, the last byte left out.
    std::vector<size_t> plain;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      const bool starts = i == 0 ? startsLine : IsLineEnd(text[i - 1]);
      if (text[i] == '+' && starts && IsLineEnd(text[i + 1])) plain.push_back(i);
    }
    const char* const from = text.data();
    for (const std::int64_t most : {std::int64_t{1}, std::int64_t{2}, std::int64_t{3},
                                    std::numeric_limits<std::int64_t>::max()}) {
      const size_t count =
          most < static_cast<std::int64_t>(plain.size()) ? static_cast<size_t>(most) : plain.size();
      for (size_t way = 0; way < scans.size(); ++way) {
        const Separators found = scans[way](from, from + text.size(), startsLine, most);
        EXPECT_EQ(found.count, static_cast<std::int64_t>(count))
            << "trial " << trial << ", way " << way << ", most " << most;
        const char* const last = count == 0 ? nullptr : from + plain[count - 1];
        EXPECT_EQ(found.last, last) << "trial " << trial << ", way " << way << ", most " << most;
      }
    }
  }
}

}  // namespace
}  // namespace aph

/*
 * Feeds files to CopyLines and checks both the bytes handed to its sink and the sum of the line
 * counts it reports, repeating each text at several block sizes. The first test uses written-out
 * texts and appends to a second file, as a real copy would. The second generates longer texts and
 * works out the expected result with a plain byte loop. In both, the block size must make no
 * difference to the outcome.
 */
#include "merge/line_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/dos_file.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

class LineCopyTest : public test::TempDirTest {};

// Every case runs with blocks so small that line ends, CR LF pairs included,
// fall across block boundaries.
TEST_F(LineCopyTest, EveryLineArrivesWithCrLf) {
  struct Case {
    const char* from;
    const char* to;
    std::int64_t lines;
  } cases[] = {
      {"", "", 0},
      {"a\r\nb\r\nc\r\n+\r\n", "a\r\nb\r\nc\r\n+\r\n", 4},
      {"no ending", "no ending\r\n", 1},
      {"a\r\n+", "a\r\n+\r\n", 2},
      {"lf\nonly\n", "lf\r\nonly\r\n", 2},
      {"cr\ronly\r", "cr\r\nonly\r\n", 2},
      {"\r\n\r\n", "\r\n\r\n", 2},
      {"\n\r", "\r\n\r\n", 2},
      {"\r\r\n", "\r\n\r\n", 2},
      {"\n", "\r\n", 1},
      {"x\ry\nz\r\n+", "x\r\ny\r\nz\r\n+\r\n", 4},
  };
  for (const size_t blockSize : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, kCopyBlock}) {
    for (const auto& c : cases) {
      WriteFile("FROM", c.from);
      // Existing content shows that the copy goes after what the file already held.
      WriteFile("TO", "kept\r\n");
      std::int64_t lines = 0;
      {
        // The inner scope ends both DosFile objects before TO is read back below.
        DosFile from("FROM", OpenMode::Input);
        DosFile to("TO", OpenMode::Append);
        CopyLines(
            from, [&](std::string_view bytes) { to.Write(bytes); },
            [&](std::int64_t n) { lines += n; }, blockSize);
      }
      EXPECT_EQ(ReadFile("TO"), std::string("kept\r\n") + c.to) << c.from << " / " << blockSize;
      EXPECT_EQ(lines, c.lines) << c.from << " / " << blockSize;
    }
  }
}

// Texts long enough for the scan's 64-byte steps, in blocks that cut them
// anywhere: the same bytes as a byte-by-byte mending, and every line counted.
TEST_F(LineCopyTest, LongTextsInBlocksOfAnySize) {
  // A fixed seed repeats the same texts from run to run, so a failing trial number can be
  // reproduced.
  std::mt19937 random(6);
  // Repeated entries weight the draw: of nine, four are plain letters and four are CR or LF, so
  // pairs and lone line ends are both frequent.
  const char alphabet[] = {'a', 'a', 'a', 'a', '\r', '\n', '\r', '\n', '+'};
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  for (int trial = 0; trial < 40; ++trial) {
    // Lengths run from 0 to 1443 in steps of 37, so the first text is empty and the rest end at
    // varying offsets within 64 bytes.
    std::string text(static_cast<size_t>(trial) * 37, 'a');
    for (char& c : text) c = alphabet[pick(random)];
    std::string mended;
    std::int64_t expectedLines = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // This LF belongs to the CR before it, which already gave the line end: "\r\r\n" makes two
      // lines, not three.
      if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') continue;
      if (text[i] == '\r' || text[i] == '\n') {
        mended += "\r\n";
        ++expectedLines;
      } else {
        mended += text[i];
      }
    }
    // An unended last line gets its ending and counts as a line; an empty text gets neither.
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') {
      mended += "\r\n";
      ++expectedLines;
    }
    WriteFile("FROM", text);
    for (const size_t blockSize : {size_t{63}, size_t{64}, size_t{65}, size_t{130}, kCopyBlock}) {
      std::string copied;
      std::int64_t lines = 0;
      DosFile from("FROM", OpenMode::Input);
      CopyLines(
          from, [&](std::string_view bytes) { copied += bytes; },
          [&](std::int64_t n) { lines += n; }, blockSize);
      EXPECT_EQ(copied, mended) << trial << " / " << blockSize;
      EXPECT_EQ(lines, expectedLines) << trial << " / " << blockSize;
    }
  }
}

}  // namespace
}  // namespace aph

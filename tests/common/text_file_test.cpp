#include "common/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

using test::FailureOf;

class TextFileTest : public test::TempDirTest {
 protected:
  std::vector<std::string> Lines(const std::string& bytes) {
    WriteFile("T", bytes);
    TextReader reader("T");
    std::vector<std::string> lines;
    std::string line;
    while (reader.NextLine(line)) lines.push_back(line);
    return lines;
  }

  // Counted one at a time, and the same at once.
  int Separators(const std::string& bytes) {
    WriteFile("S", bytes);
    TextReader reader("S");
    int count = 0;
    while (reader.SkipSeparators(1) == 1) ++count;
    EXPECT_EQ(TextReader("S").SkipSeparators(kAll), count);
    return count;
  }

  static constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
};

TEST_F(TextFileTest, LineEndsOfEveryKind) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.bytes;
}

TEST_F(TextFileTest, ReadLinePastEndIsFailure62) {
  WriteFile("T", "only\r\n");
  TextReader reader("T");
  EXPECT_EQ(reader.ReadLine(), "only");
  EXPECT_EQ(FailureOf([&] { reader.ReadLine(); }).number, 62);
}

// The DOS name comes upper-cased from a configuration; the failure names the
// file the host has.
TEST_F(TextFileTest, ReadLinePastEndNamesTheFileByItsHostPath) {
  std::filesystem::create_directory("node3");
  WriteFile("node3/door.sys", "");
  TextReader reader("NODE3\\DOOR.SYS");
  const Failure failure = FailureOf([&] { reader.ReadLine(); });
  EXPECT_EQ(failure.number, 62);
  EXPECT_EQ(failure.detail, "node3/door.sys");
}

TEST_F(TextFileTest, MissingFileIsFailure53) {
  EXPECT_EQ(FailureOf([] { TextReader reader("NOFILE"); }).number, 53);
}

TEST_F(TextFileTest, SeparatorIsExactlyOnePlusOnItsLine) {
  struct Case {
    std::string bytes;
    int separators;
  } cases[] = {
      {"a\r\nb\r\nc\r\n+\r\nd\r\ne\r\nf\r\n+\r\n", 2},
      {"+", 1},
      {"+\r\n+\n+\r+", 4},
      {"a+\r\n+a\r\n + \r\n++\r\n", 0},
      {"a\r\nb\r\n", 0},
      {"x\n+\ny\r+\r\n", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(Separators(c.bytes), c.separators) << c.bytes;
}

// The reader refills its buffer every 256 KiB; a separator or a line end cut
// in two by a refill must read as if whole.
TEST_F(TextFileTest, SeparatorsAndLineEndsAcrossBufferRefills) {
  const size_t block = 256 * 1024;
  for (size_t shift = 0; shift < 6; ++shift) {
    std::string bytes(block - 3 + shift, 'x');
    bytes += "\r\n+\r\nnext\r\n+\r\n";
    EXPECT_EQ(Separators(bytes), 2) << shift;
    WriteFile("S", bytes);
    TextReader reader("S");
    EXPECT_EQ(reader.SkipSeparators(1), 1);
    EXPECT_EQ(reader.ReadLine(), "next") << shift;
  }
}

// A line past 64 KiB reads as its first 64 KiB and the rest of it is passed
// over, so the string holding it stays that small; the next line reads whole.
TEST_F(TextFileTest, AnOverlongLineReadsAsItsFirst64KiB) {
  const size_t longest = TextReader::kLongestLine;
  const size_t block = 256 * 1024;
  const std::string kept(longest, 'x');
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a megabyte, CR LF", std::string(1 << 20, 'x') + "\r\nnext\r\n", {kept, "next"}},
      {"a megabyte, LF", std::string(1 << 20, 'x') + "\nnext", {kept, "next"}},
      {"a megabyte, CR", std::string(1 << 20, 'x') + "\r\rnext", {kept, "", "next"}},
      {"a megabyte, the last line", std::string(1 << 20, 'x'), {kept}},
      {"just the longest", kept + "\r\nnext\r\n", {kept, "next"}},
      {"one byte more", kept + "y\r\nnext\r\n", {kept, "next"}},
      {"CR LF across a refill", std::string(block - 1, 'x') + "\r\nnext", {kept, "next"}},
      {"after a short line", "a\r\n" + std::string(block * 3, 'x') + "\r\n+\r\n", {"a", kept, "+"}},
  };
  for (const auto& c : cases) {
    WriteFile("T", c.bytes);
    TextReader reader("T");
    std::vector<std::string> lines;
    std::string line;
    while (reader.NextLine(line)) {
      EXPECT_LE(line.capacity(), 2 * longest) << c.name;
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines) << c.name;
  }
  // A "+" deep inside an overlong line starts no line, nor one just past the
  // part kept; the skip goes on from the line after an overlong one read.
  EXPECT_EQ(Separators("a\r\n" + std::string(longest + 10, 'x') + "+\r\n+\r\n"), 1);
  EXPECT_EQ(Separators(std::string(longest, 'x') + "+\r\n+\r\n"), 1);
  WriteFile("T", std::string(block + 5, 'x') + "+\n+\nnext\n");
  TextReader reader("T");
  EXPECT_EQ(reader.ReadLine(), kept);
  EXPECT_EQ(reader.SkipSeparators(1), 1);
  EXPECT_EQ(reader.ReadLine(), "next");
}

// Lines split at CR LF, CR and LF the plain way, each kept to 64 KiB.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", from), text.size());
    lines.push_back(text.substr(from, std::min(end - from, TextReader::kLongestLine)));
    from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The scan goes 64 bytes at a time and the reader refills every 256 KiB:
// "+" lines wherever those cut the text, with each kind of line end, are
// counted, and skipping any number of them leaves the reader at the line
// after the last one skipped.
TEST_F(TextFileTest, SeparatorsWhereverTheScanCutsTheText) {
  const size_t block = 256 * 1024;
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    for (size_t shift = 0; shift < 72; ++shift) {
      const std::string bytes = std::string(block - 70 + shift, 'x') + end + "+" + end + "after" +
                                end + "x+" + end + "+" + end + "+x" + end + "+" + end + "+";
      const std::vector<std::string> lines = SplitLines(bytes);
      std::vector<size_t> after;
      for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "+") after.push_back(i + 1);
      }
      ASSERT_EQ(after.size(), 4u);
      EXPECT_EQ(Separators(bytes), 4) << shift;
      for (size_t skip = 0; skip <= after.size() + 1; ++skip) {
        TextReader reader("S");
        const auto passed = static_cast<size_t>(reader.SkipSeparators(static_cast<int64_t>(skip)));
        EXPECT_EQ(passed, std::min(skip, after.size())) << shift << " " << skip;
        std::string line;
        const size_t next = skip == 0 ? 0 : after[passed - 1];
        EXPECT_EQ(reader.NextLine(line), next < lines.size()) << shift << " " << skip;
        if (next < lines.size()) {
          EXPECT_TRUE(line == lines[next]) << shift << " " << skip;
        }
      }
    }
  }
}

// Lines read as views, wherever a refill cuts a line or its ending (a CR LF
// in two, a lone CR last in the block), and with an overlong line, are the
// lines read into a string.
TEST_F(TextFileTest, LinesAsViewsWhereverARefillCutsThem) {
  const size_t block = 256 * 1024;
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    for (size_t shift = 0; shift < 8; ++shift) {
      std::string bytes;
      while (bytes.size() + 1000 < block - 6 + shift)
        bytes += std::string(1000 - end.size(), 'x') + end;
      bytes += std::string(block - 6 + shift - bytes.size(), 'x') + end + "ab" + end + "c" + end +
               std::string(TextReader::kLongestLine + 1, 'y') + end;
      // A whole block more, so that a refill writes over every byte of the last.
      while (bytes.size() < 3 * block) bytes += std::string(1000 - end.size(), 'z') + end;
      bytes += "last";
      WriteFile("T", bytes);
      TextReader reader("T");
      std::vector<std::string> lines;
      std::string_view line;
      while (reader.NextLine(line)) lines.emplace_back(line);
      EXPECT_EQ(lines, Lines(bytes)) << end.size() << " " << shift;
    }
  }
}

// A skip leaves the reader where the next line starts in the file, a
// separator cut by a refill or not, with each kind of line end; a reader sent
// there reads on as the first would.
TEST_F(TextFileTest, OffsetAfterASkipIsWhereTheNextLineStarts) {
  const size_t block = 256 * 1024;
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    for (size_t shift = 0; shift < 6; ++shift) {
      const std::string bytes =
          std::string(block - 4 + shift, 'x') + end + "+" + end + "next" + end + "+" + end + "last";
      WriteFile("S", bytes);
      TextReader reader("S");
      EXPECT_EQ(reader.Offset(), 0);
      ASSERT_EQ(reader.SkipSeparators(1), 1);
      EXPECT_EQ(bytes.substr(static_cast<size_t>(reader.Offset())),
                "next" + end + "+" + end + "last")
          << shift;
      TextReader sent("S");
      sent.Seek(reader.Offset());
      EXPECT_EQ(sent.ReadLine(), "next") << shift;
      ASSERT_EQ(sent.SkipSeparators(1), 1);
      EXPECT_EQ(sent.Offset(), static_cast<std::int64_t>(bytes.size() - 4)) << shift;
      EXPECT_EQ(sent.ReadLine(), "last");
      EXPECT_EQ(sent.Offset(), static_cast<std::int64_t>(bytes.size()));
    }
  }
}

TEST_F(TextFileTest, SkipThenReadTakesTheLinesAfterTheSeparator) {
  WriteFile("Q", "a1\r\na2\r\na3\r\n+\r\nb1\nb2\nb3\n+\n");
  TextReader reader("Q");
  ASSERT_EQ(reader.SkipSeparators(1), 1);
  EXPECT_EQ(reader.ReadLine(), "b1");
  EXPECT_EQ(reader.ReadLine(), "b2");
  EXPECT_EQ(reader.ReadLine(), "b3");
  EXPECT_EQ(reader.SkipSeparators(1), 1);
  EXPECT_EQ(reader.SkipSeparators(1), 0);
}

TEST_F(TextFileTest, WriterEndsEveryLineWithCrLf) {
  {
    TextWriter writer("OUT", OpenMode::Output);
    writer.WriteLine("one");
    writer.WriteLine("");
    writer.Write("two");
    writer.WriteLine("");
    writer.Close();
  }
  EXPECT_EQ(ReadFile("OUT"), "one\r\n\r\ntwo\r\n");
  {
    TextWriter writer("out", OpenMode::Append);
    writer.WriteLine("three");
    writer.Close();
  }
  EXPECT_EQ(ReadFile("OUT"), "one\r\n\r\ntwo\r\nthree\r\n");
}

// An existing file keeps the name it has on disk; nothing but the file is left.
TEST_F(TextFileTest, ReplaceLinesEndsEveryLineWithCrLf) {
  WriteFile("Pithos.Cnf", "old\r\nold\r\n");
  const std::string lines[] = {"one", "", "two"};
  EXPECT_EQ(ReplaceLines("PITHOS.CNF", lines), Replaced::Renamed);
  EXPECT_EQ(ReadFile("Pithos.Cnf"), "one\r\n\r\ntwo\r\n");
  EXPECT_EQ(NamesIn(), std::set<std::string>{"Pithos.Cnf"});
}

}  // namespace
}  // namespace aph

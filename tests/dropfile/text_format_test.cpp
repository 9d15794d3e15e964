#include "tests/dropfile/text_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dropfile/drop_file.h"
#include "dropfile/line_table.h"
#include "dropfile/session_info.h"
#include "platform/failure.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"

// What every text format does alike; each format's test file instantiates
// the suite with its file, its lines and what reading them gives.
namespace aph::test {
namespace {

// The descriptor says what the reader does, and the path chooses it.
TEST_P(TextFormatTest, ItsDescriptorIsWhatItsReaderIsSeenToDo) {
  const TextFormatCase& c = GetParam();
  EXPECT_EQ(Format().kind, c.kind);
  EXPECT_EQ(Format().location, c.location);
  EXPECT_EQ(Format().requiredLines, c.requiredLines);
  EXPECT_EQ(Format().lineCount, static_cast<int>(c.lines.size()));
  EXPECT_EQ(Format().shortest, c.shortest);
  EXPECT_EQ(Format().wait, c.wait);
  EXPECT_EQ(Format().colour, c.colour);
  EXPECT_EQ(DropFileChoice(c.path).substr(0, Format().name.size() + 2),
            std::string(Format().name) + ": ");
}

// Linux BBS hosts and editors write other line ends, and some leave the last
// line without one; the lines are the same.
TEST_P(TextFormatTest, ReadsEveryLineIntoItsFieldWhateverEndsTheLines) {
  const std::vector<std::string>& lines = GetParam().lines;
  const std::string crLf = Joined(lines, "\r\n");
  const struct {
    const char* ends;
    std::string bytes;
  } files[] = {
      {"CR LF", crLf},
      {"LF", Joined(lines, "\n")},
      {"CR", Joined(lines, "\r")},
      {"CR LF but the last", crLf.substr(0, crLf.size() - 2)},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.ends);
    ResetSession();
    PutBytes(file.bytes);
    ReadDropFile();
    EXPECT_EQ(Session().DropFileKind, GetParam().kind);
    GetParam().expectRead();
  }
}

// No BBS stores a number wider than 32 bits: such a line is garbage. The
// lines are taken one by one, so a bad number fails before a line that is
// missing further on.
TEST_P(TextFormatTest, ANumberWiderThanAnyBbsStoresIsOverflowNamingItsLine) {
  ASSERT_FALSE(GetParam().wideNumbers.empty());
  for (const WideNumber& c : GetParam().wideNumbers) {
    ResetSession();
    Put(LinesWith(GetParam().lines, c.line, c.text, c.lines));
    const Failure failure = ReadFailure();
    const std::string what =
        "line " + N(c.line) +
        (c.lines > 0 ? " of " + N(static_cast<std::int64_t>(c.lines)) + " lines" : "");
    EXPECT_EQ(failure.number, 6) << what;
    EXPECT_EQ(failure.line, GetParam().location) << what;
    EXPECT_EQ(failure.detail, GetParam().path + " line " + N(c.line) + ": \"" + c.text + "\"");
  }
}

// Hosts write lines past the format's own; they go back after the format's
// lines as they came, as many as fit the bounds, and nothing past the first
// that does not fit.
TEST_P(TextFormatTest, LinesPastTheFormatsOwnGoBackAsTheyCameWithinBounds) {
  if (!GetParam().writtenBack) return;
  const std::string wide(kMostBytesPast, 'w');
  const struct {
    const char* what;
    std::vector<std::string> past;
    std::vector<std::string> written;
  } cases[] = {
      {"a host's own", {"1", "", "  C:\\BBS\\ ", "\t"}, {"1", "", "  C:\\BBS\\ ", "\t"}},
      {"too many", std::vector<std::string>(kMostLinesPast + 5, "x"),
       std::vector<std::string>(kMostLinesPast, "x")},
      {"too wide", {"kept", wide, "after"}, {"kept"}},
      {"just within", {wide.substr(0, kMostBytesPast - 2)}, {wide.substr(0, kMostBytesPast - 2)}},
  };
  for (const auto& c : cases) {
    ResetSession();
    std::vector<std::string> lines = GetParam().lines;
    lines.insert(lines.end(), c.past.begin(), c.past.end());
    Put(lines);
    ReadDropFile();
    GetParam().expectRead();
    WriteDropFile();
    const std::string written = ReadFile(GetParam().path);
    const int own = Format().lineCount;
    const int count = own + static_cast<int>(c.written.size());
    std::vector<std::string> past;
    for (int n = own + 1; n <= count; ++n) past.push_back(LineOf(written, n));
    EXPECT_EQ(past, c.written) << c.what;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), count) << c.what;
  }
}

TEST_P(TextFormatTest, AMissingFileIsFileNotFoundAtTheReadersLocation) {
  Put(GetParam().lines);
  std::filesystem::remove(GetParam().path);
  const Failure failure = ReadFailure();
  EXPECT_EQ(failure.number, 53);
  EXPECT_EQ(failure.line, GetParam().location);
  EXPECT_EQ(failure.detail, GetParam().path);
  EXPECT_EQ(Session().DropFileKind, GetParam().kind);
}

// Every count of lines short of those the format must have, in a file long
// enough to pass the length check.
TEST_P(TextFormatTest, AFileEndingEarlyIsInputPastEndNamingTheFile) {
  const std::vector<std::string>& all = GetParam().lines;
  for (int count = 0; count < GetParam().requiredLines; ++count) {
    const std::vector<std::string> lines(all.begin(), all.begin() + count);
    if (static_cast<std::int64_t>(Joined(lines, "\r\n").size()) < GetParam().shortest) continue;
    ResetSession();
    Put(lines);
    const Failure failure = ReadFailure();
    EXPECT_EQ(failure.number, 62) << count << " lines";
    EXPECT_EQ(failure.line, GetParam().location) << count << " lines";
    EXPECT_EQ(failure.detail, GetParam().path) << count << " lines";
  }
  EXPECT_EQ(SecondsWaited(), 0);
}

// A file of the shortest size passes the length check and one byte less
// cannot be genuine: the sysop is told, and the door ends after the wait. A
// format that checks no length reads an empty file as one that ends early.
TEST_P(TextFormatTest, OnlyAFileUnderTheShortestSizeIsRefused) {
  const std::string bytes = Joined(GetParam().lines, "\r\n");
  const auto shortest = static_cast<size_t>(GetParam().shortest);
  PutBytes(bytes.substr(0, shortest));
  EXPECT_EQ(ReadFailure().number, 62);
  EXPECT_EQ(SecondsWaited(), 0);
  EXPECT_EQ(TheLocalScreen().BeepCount(), 0);
  if (shortest == 0) return;

  PutBytes(bytes.substr(0, shortest - 1));
  EXPECT_THROW(ReadDropFile(), ProgramEnd);
  EXPECT_EQ(ScreenText(2), "Error reading " + GetParam().path + "\n\n");
  const int colour = GetParam().colour < 0 ? 7 : GetParam().colour;
  EXPECT_EQ(TheLocalScreen().Cell(1, 1).attribute, TextAttribute(colour, 0));
  EXPECT_EQ(TheLocalScreen().BeepCount(), 1);
  EXPECT_EQ(SecondsWaited(), GetParam().wait);
}

// Where there is no length check nothing waits, and the key stays for the
// door.
TEST_P(TextFormatTest, AKeyPressEndsTheTooShortWaitEarly) {
  PutBytes("");
  TheKeyboard().Buffer().push_back(LocalKey{' ', 57, 0});
  if (GetParam().shortest > 0) {
    EXPECT_THROW(ReadDropFile(), ProgramEnd);
    EXPECT_TRUE(TheKeyboard().Buffer().empty());
  } else {
    EXPECT_EQ(ReadFailure().number, 62);
    EXPECT_EQ(TheKeyboard().Buffer().size(), 1u);
  }
  EXPECT_EQ(SecondsWaited(), 0);
}

TEST_P(TextFormatTest, GarbageEndsInAFailureOrTheTooShortPathNeverACrash) {
  std::mt19937 random(1994);
  for (size_t size : {0u, 5u, 11u, 12u, 100u, 4096u, 65536u}) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    ResetSession();
    PutBytes(bytes);
    try {
      ReadDropFile();
    } catch (const Failure&) {
    } catch (const ProgramEnd&) {
      EXPECT_LT(static_cast<std::int64_t>(size), GetParam().shortest) << size << " bytes";
    }
  }
}

}  // namespace
}  // namespace aph::test

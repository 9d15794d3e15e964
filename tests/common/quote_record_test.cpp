/*
 * Checks how a quote record reaches its file: StoredLine turns typed text into one storable line,
 * and AppendRecord adds three lines and a closing "+" line as a whole or not at all. Most tests
 * compare the bytes of the whole file after a call, with FailureOf giving the failure's number.
 * The last two bring on a full disk by a file size limit, and a rename while another thread waits
 * for the lock.
 */
#include "common/quote_record.h"

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/dos_file.h"
#include "tests/support/failure_of.h"
#include "tests/support/lock_watch.h"
#include "tests/support/temp_dir.h"

namespace aph {
namespace {

using Lines = std::vector<std::string>;

class QuoteRecordTest : public test::TempDirTest {};

// Gives 0 when the record is stored.
int FailureOf(const Lines& lines) {
  return test::FailureOf([&] { AppendRecord("QUOTES.ADD", lines); }).number;
}

// Controls are dropped, and a blank is added to what would be left empty or as a lone "+", which
// would read as a separator: "+\t" loses its tab and then becomes "+ ".
TEST(StoredLine, KeepsWhatWasTypedAsTextOfOneLine) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"Know thyself.", "Know thyself."},
      {"", " "},
      {"+", "+ "},
      {"+ ", "+ "},
      {" +", " +"},
      {"\x1b[2Jab", "[2Jab"},
      {"\x1b", " "},
      {"+\t", "+ "},
      {"a\r\nb", "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(StoredLine(c.typed), c.stored) << c.typed;
}

TEST_F(QuoteRecordTest, StoresThreeLinesThenSeparator) {
  struct Case {
    Lines lines;
    const char* stored;
  } cases[] = {
      {{"Know thyself.", "", "Socrates"}, "Know thyself.\r\n \r\nSocrates\r\n+\r\n"},
      {{"", "", ""}, " \r\n \r\n \r\n+\r\n"},
      {{"+ ", " +", "~`|"}, "+ \r\n +\r\n~`|\r\n+\r\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(FailureOf(c.lines), 0);
    EXPECT_EQ(ReadFile("QUOTES.ADD"), c.stored);
    DeleteFile("QUOTES.ADD");
  }
}

TEST_F(QuoteRecordTest, AppendsAfterRecordsAlreadyThere) {
  WriteFile("QUOTES.ADD", "a\r\nb\r\nc\r\n+\r\n");
  AppendRecord("QUOTES.ADD", Lines{"d", "e", "f"});
  EXPECT_EQ(ReadFile("QUOTES.ADD"), "a\r\nb\r\nc\r\n+\r\nd\r\ne\r\nf\r\n+\r\n");
}

// AppendRecord does not mend its lines: a count other than three, a lone "+", a CR or LF or an
// escape is refused, with the file untouched.
TEST_F(QuoteRecordTest, RefusesWhatWouldNotReadBackAsOneRecord) {
  const Lines cases[] = {
      {"a", "b"},         {"a", "b", "c", "d"}, {"a", "+", "c"},       {"a\r\n+", "b", "c"},
      {"a", "b\rc", "d"}, {"a", "b", "c\n"},    {"\x1b[2J", "b", "c"},
  };
  WriteFile("QUOTES.ADD", "x\r\ny\r\nz\r\n+\r\n");
  for (const auto& lines : cases) {
    EXPECT_EQ(FailureOf(lines), 5) << lines[0] << "|" << lines[1];
    EXPECT_EQ(ReadFile("QUOTES.ADD"), "x\r\ny\r\nz\r\n+\r\n");
  }
}

TEST_F(QuoteRecordTest, FullDiskLeavesNoPartOfTheRecord) {
  const std::string before = "x\r\ny\r\nz\r\n+\r\n";
  WriteFile("QUOTES.ADD", before);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedSignal = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Five bytes past the 12 there end inside "first line".
  small.rlim_cur = before.size() + 5;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int failure = FailureOf({"first line", "second", "third"});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  EXPECT_EQ(failure, 61);
  EXPECT_EQ(ReadFile("QUOTES.ADD"), before);
}

// A merger renames QUOTES.ADD while holding its lock; a door that waited for
// the lock meanwhile must write to the new QUOTES.ADD, not the moved file.
TEST_F(QuoteRecordTest, WaiterWritesToTheFileTheNameNamesAfterARename) {
  const std::string moved = "old\r\nold\r\nold\r\n+\r\n";
  WriteFile("QUOTES.ADD", moved);
  DosFile held = OpenLocked("QUOTES.ADD", OpenMode::Input);
  int failure = -1;
  std::thread door([&] { failure = FailureOf({"new", "new", "new"}); });
  // Renamed any sooner, the file could be gone before the door opened it, and the wait would go
  // untested.
  EXPECT_TRUE(test::AwaitLockWaiter("QUOTES.ADD"));
  RenameFile("QUOTES.ADD", "QUOTES.MRG");
  held.Close();
  // The door thread writes failure, so it is read only after the join.
  door.join();
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(ReadFile("QUOTES.MRG"), moved);
  EXPECT_EQ(ReadFile("QUOTES.ADD"), "new\r\nnew\r\nnew\r\n+\r\n");
}

}  // namespace
}  // namespace aph

/*
 * Runs the built pithmerg in a scratch directory and checks its screen and the files it leaves. A
 * merge goes through fixed steps: QUOTES.JNL records how long QUOTES was, QUOTES.ADD is renamed to
 * QUOTES.MRG, its lines are copied to the end of QUOTES, then QUOTES.MRG and last QUOTES.JNL are
 * deleted. Tests of a stopped merge write such a state by hand, or cause one with SIGKILL or a
 * file size limit, and expect a later run to complete it. Other tests let several processes add to
 * QUOTES.ADD while merges run.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/quote_record.h"
#include "platform/dos_file.h"
#include "platform/failure.h"
#include "tests/e2e/unread_output.h"
#include "tests/support/child_exec.h"
#include "tests/support/lock_watch.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace aph::test {
namespace {

const std::string kHeader =
    "PithMerg v6.02\n~~~~~~~~~~~~~~\n\n"
    "Opening QUOTES.ADD (The file where quotes are added by users)\n";

// The full output of a merge that met no trouble, one dot per line moved. The "+" that closes a
// record is a line too, so three records show 12 dots.
std::string Screen(size_t dots) {
  return kHeader + "Moving" + std::string(dots, '.') + "All Done!\n";
}

// `count` records of three 60-character lines, numbered from `first`.
std::string Records(int first, int count) {
  // A record takes 3 * 62 + 3 = 189 bytes and four lines. Tests that cut text by byte offset rest
  // on this layout: the first 100 bytes are one whole line and 38 bytes of the second.
  std::string text;
  for (int n = first; n < first + count; ++n) {
    for (int line = 1; line <= 3; ++line) {
      std::string body = "quote " + std::to_string(n) + " line " + std::to_string(line) + " ";
      // The body has to stay within 60 characters: the subtraction is unsigned and would wrap to a
      // huge count.
      text += body + std::string(60 - body.size(), '~') + "\r\n";
    }
    text += "+\r\n";
  }
  return text;
}

// Drops each CR, so CR LF text becomes LF text. A lone CR would vanish as well and join two lines,
// so this suits only text like that of Records.
std::string LfEnded(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Large texts compared without a diff of megabytes: where they first differ.
::testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Given both ends, mismatch stops at the end of the shorter text. If one text is a prefix of the
  // other, the offset is the shorter length, which is still a valid start for substr on `actual`.
  const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const size_t offset = static_cast<size_t>(at.first - actual.begin());
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size() << " were expected, first "
         << "difference at byte " << offset << ": \""
         << actual.substr(offset > 20 ? offset - 20 : 0, 60) << "\"";
}

class Pithmerg : public TempDirTest {
 protected:
  ProgramResult Run() { return RunBuilt("pithmerg", {}, Dir()); }

  // Nothing of a merge is left behind but QUOTES: no work file, journal or
  // journal draft, a killed run's included.
  void ExpectOnlyQuotes() { EXPECT_EQ(NamesIn(), std::set<std::string>{"QUOTES"}); }

  // Beside the test's directory, which the merge must leave holding QUOTES
  // alone.
  std::string TraceName() const {
    return std::filesystem::path(Dir()).filename().string() + ".trace";
  }

  // No draft of the journal is left.
  void ExpectNoJournalDraft() {
    for (const std::string& name : NamesIn()) {
      EXPECT_FALSE(name.starts_with("QUOTES.JNL.")) << name;
    }
  }

  void KillAfter(std::chrono::microseconds delay) {
    // The delay may outlast the run. The ended child then stays a zombie until waitpid, so its pid
    // cannot pass to another process and the signal does no harm. Reaping it here also means the
    // killed run is gone before the caller starts the next one.
    const int pid = StartBuilt("pithmerg", Dir());
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

TEST_F(Pithmerg, MovesEveryLineWithCrLfAndADot) {
  struct Case {
    std::optional<std::string> quotes;
    std::string add;
    std::string merged;
    size_t dots;
  } cases[] = {
      {"a\r\nb\r\nc\r\n+\r\n", "d\r\ne\r\nf\r\n+\r\ng\r\nh\r\ni\r\n+\r\n",
       "a\r\nb\r\nc\r\n+\r\nd\r\ne\r\nf\r\n+\r\ng\r\nh\r\ni\r\n+\r\n", 8},
      {std::nullopt, "d\r\ne\r\nf\r\n+\r\n", "d\r\ne\r\nf\r\n+\r\n", 4},
      {"", "", "", 0},
      {std::nullopt, "", "", 0},
      {"a\r\n", "lf\nonly\n+\n", "a\r\nlf\r\nonly\r\n+\r\n", 3},
      {"a\r\n", "cr\ronly\r+\r", "a\r\ncr\r\nonly\r\n+\r\n", 3},
      {"a\r\n", "x\r\ny\r\nz\r\n+", "a\r\nx\r\ny\r\nz\r\n+\r\n", 4},
      {"", "two\r\nlines\r\n+\r\n\r\n", "two\r\nlines\r\n+\r\n\r\n", 4},
      // QUOTES whose last line has no ending gets one before the merged lines.
      {"a\r\n+", "x\r\ny\r\nz\r\n+\r\n", "a\r\n+\r\nx\r\ny\r\nz\r\n+\r\n", 4},
      {"a\r\n+", "x", "a\r\n+\r\nx\r\n", 1},
      {"a\r\n+", "", "a\r\n+", 0},
      {"a\r", "x\r\n", "a\rx\r\n", 1},
      {"a\n", "x\n", "a\nx\r\n", 1},
  };
  // The cases fix these rules: moved lines end in CR LF whether they came with LF, CR, CR LF or,
  // for the last, nothing; an empty line is moved and counted; bytes already in QUOTES are kept,
  // even a lone CR or LF, which counts as a line end. An unended QUOTES gets its CR LF only when
  // lines follow it, so "a\r\n+" with an empty QUOTES.ADD stays as it is.
  for (const auto& c : cases) {
    if (c.quotes) WriteFile("QUOTES", *c.quotes);
    WriteFile("QUOTES.ADD", c.add);
    const ProgramResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, Screen(c.dots)) << c.add;
    EXPECT_EQ(ReadFile("QUOTES"), c.merged) << c.add;
    ExpectOnlyQuotes();
    // The cases without a QUOTES need it absent, and they expect the merge to create it even when
    // QUOTES.ADD is empty.
    std::remove("QUOTES");
  }
}

TEST_F(Pithmerg, NothingToMergeIsFileNotFoundAndLeavesQuotesAlone) {
  WriteFile("QUOTES.ADD", Records(1, 2));
  ASSERT_EQ(Run().output, Screen(8));
  const std::string merged = ReadFile("QUOTES");
  // The first run consumed QUOTES.ADD. A missing QUOTES.ADD, unlike an empty one, is reported, yet
  // the exit status is still 0, so only the output tells the two apart.
  const ProgramResult again = Run();
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.output, kHeader + "\nFile not found in PITHMERG\nQUOTES.ADD\n");
  EXPECT_EQ(ReadFile("QUOTES"), merged);

  std::remove("QUOTES");
  EXPECT_EQ(Run().output, kHeader + "\nFile not found in PITHMERG\nQUOTES.ADD\n");
  EXPECT_FALSE(Exists("QUOTES"));
}

// More than 64 KB of dots reach the screen while lines still move.
TEST_F(Pithmerg, ScreenWithoutAReaderLosesNoLine) {
  const std::string before = Records(1, 2);
  // 2 records give 8 dots, 20000 give 80000, which takes the output past 64 KB.
  for (const int records : {2, 20000}) {
    const std::string added = Records(3, records);
    WriteFile("QUOTES", before);
    WriteFile("QUOTES.ADD", added);
    EXPECT_EQ(RunWithUnreadOutput("pithmerg", Dir(), {}), 0) << records;
    EXPECT_TRUE(SameText(ReadFile("QUOTES"), before + added)) << records;
    ExpectOnlyQuotes();
  }
}

// The states a merge can stop in, as the next run finds them.
TEST_F(Pithmerg, NextRunFinishesAStoppedMerge) {
  const std::string before = Records(1, 2);
  const std::string moving = Records(3, 3);
  const std::string added = Records(6, 1);
  // `journal` chooses between a finished journal and a mere draft, `work` is QUOTES.MRG and `add`
  // is QUOTES.ADD. `dots` counts the lines of the resumed merge from its start, those already
  // copied included: "copied" shows 12 for the old lines and 4 for the new record.
  struct Case {
    const char* stage;
    std::string quotes;
    bool journal;
    std::optional<std::string> work;
    std::optional<std::string> add;
    std::string merged;
    size_t dots;
  } cases[] = {
      {"journal written", before, true, std::nullopt, moving, before + moving, 12},
      {"renamed", before, true, moving, std::nullopt, before + moving, 12},
      {"half copied", before + moving.substr(0, 100), true, moving, std::nullopt, before + moving,
       12},
      {"half copied from LF lines", before + moving.substr(0, 100), true, LfEnded(moving),
       std::nullopt, before + moving, 12},
      {"copied", before + moving, true, moving, added, before + moving + added, 16},
      {"work file deleted", before + moving, true, std::nullopt, std::nullopt, before + moving, 0},
      {"draft journal", before, false, std::nullopt, moving, before + moving, 12},
  };
  for (const auto& c : cases) {
    WriteFile("QUOTES", c.quotes);
    // The journal is the old length of QUOTES in decimal, here "378". A draft has not yet been
    // renamed into place, so it must not count as a stopped merge; the run starts afresh and
    // clears the draft away.
    WriteFile(c.journal ? "QUOTES.JNL" : "QUOTES.JNL.new-AbC123",
              std::to_string(before.size()) + "\r\n");
    if (c.work) WriteFile("QUOTES.MRG", *c.work);
    if (c.add) WriteFile("QUOTES.ADD", *c.add);
    const ProgramResult result = Run();
    EXPECT_EQ(result.output, Screen(c.dots)) << c.stage;
    EXPECT_EQ(ReadFile("QUOTES"), c.merged) << c.stage;
    ExpectOnlyQuotes();
  }
}

// QUOTES ended inside its last line: the merge gave it a CR LF first, and the
// next run counts that CR LF as part of what the stopped one had copied.
TEST_F(Pithmerg, NextRunFinishesAStoppedMergeAfterTheLineEndQuotesLacked) {
  const std::string merged = Records(1, 2) + Records(3, 3);
  // Cutting the last CR LF leaves 376 bytes ending in a bare "+", and 376 is what the journal
  // says.
  const std::string before = Records(1, 2).substr(0, Records(1, 2).size() - 2);
  const std::string moving = Records(3, 3);
  struct Case {
    const char* stage;
    std::string quotes;
    std::optional<std::string> work;
    std::optional<std::string> add;
  } cases[] = {
      {"journal written", before, std::nullopt, moving},
      {"renamed", before, moving, std::nullopt},
      {"half the line end", before + "\r", moving, std::nullopt},
      {"the line end", before + "\r\n", moving, std::nullopt},
      {"half copied", before + "\r\n" + moving.substr(0, 100), moving, std::nullopt},
      {"copied", before + "\r\n" + moving, moving, std::nullopt},
      {"work file deleted", before + "\r\n" + moving, std::nullopt, std::nullopt},
  };
  // "half the line end" shows why the journal must decide: a QUOTES ending in CR alone would
  // otherwise pass for one whose last line is ended, and the LF would never be written.
  for (const auto& c : cases) {
    WriteFile("QUOTES", c.quotes);
    WriteFile("QUOTES.JNL", std::to_string(before.size()) + "\r\n");
    if (c.work) WriteFile("QUOTES.MRG", *c.work);
    if (c.add) WriteFile("QUOTES.ADD", *c.add);
    const ProgramResult result = Run();
    EXPECT_EQ(result.output, Screen(c.work || c.add ? 12 : 0)) << c.stage;
    EXPECT_EQ(ReadFile("QUOTES"), merged) << c.stage;
    ExpectOnlyQuotes();
  }

  // Copied lines without the line end before them were not the merge's doing.
  const std::string changed = before + moving.substr(0, 100);
  // Byte 376 holds the "q" of a moved line where the merge would have put CR, so the run must
  // refuse.
  WriteFile("QUOTES", changed);
  WriteFile("QUOTES.JNL", std::to_string(before.size()) + "\r\n");
  WriteFile("QUOTES.MRG", moving);
  EXPECT_NE(Run().output.find("QUOTES was changed since a merge stopped"), std::string::npos);
  EXPECT_EQ(ReadFile("QUOTES"), changed);
  EXPECT_EQ(ReadFile("QUOTES.MRG"), moving);
}

// QUOTES, changed by hand since a merge stopped, holds more than the merge
// left in it: the next run touches no file and says so.
TEST_F(Pithmerg, AStoppedMergeLeavesEveryFileAloneOnceQuotesWasChangedSince) {
  const std::string before = Records(1, 2);
  const std::string moving = Records(3, 3);
  const std::string mine = "by\r\nthe\r\nsysop\r\n+\r\n";
  std::string edited = moving.substr(0, 100);
  // Offset 50 lies in the padding of the first copied line. The length still fits a kill while
  // copying, so only comparing the bytes with QUOTES.MRG reveals the edit.
  edited[50] = '!';
  const struct {
    const char* since;
    std::string quotes;
  } cases[] = {
      {"a full disk", before + mine},
      {"a kill while copying", before + moving.substr(0, 100) + mine},
      {"a kill after copying", before + moving + mine},
      {"a kill, then an edit of the copied lines", before + edited},
      {"a kill, then a cut before the merge's lines", before.substr(0, 10)},
  };
  const std::string journal = std::to_string(before.size()) + "\r\n";
  const std::string added = Records(6, 1);
  // What follows the journalled length must be a beginning of the merge's own output, and QUOTES
  // must not be shorter than that length. The last case has 10 bytes where the journal says 378.
  for (const auto& c : cases) {
    WriteFile("QUOTES", c.quotes);
    WriteFile("QUOTES.JNL", journal);
    WriteFile("QUOTES.MRG", moving);
    WriteFile("QUOTES.ADD", added);
    const ProgramResult result = Run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              kHeader +
                  "Moving\nFile already exists in PITHMERG\n"
                  "QUOTES was changed since a merge stopped; its lines are in QUOTES.MRG\n")
        << c.since;
    EXPECT_EQ(ReadFile("QUOTES"), c.quotes) << c.since;
    EXPECT_EQ(ReadFile("QUOTES.JNL"), journal) << c.since;
    EXPECT_EQ(ReadFile("QUOTES.MRG"), moving) << c.since;
    EXPECT_EQ(ReadFile("QUOTES.ADD"), added) << c.since;
    ExpectNoJournalDraft();
  }
}

// A power loss leaves the files as a kill at that point would: each step is
// on disk before the next, as the merge's calls to the host show.
TEST_F(Pithmerg, EveryStepIsOnDiskBeforeTheNext) {
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) GTEST_SKIP() << "needs strace";
  WriteFile("QUOTES", Records(1, 1));
  WriteFile("QUOTES.ADD", Records(2, 1));
  const pid_t pid = fork();
  if (pid == 0) {
    ChildSetup setup;
    setup.dir = Dir();
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, 0);
    dup2(nothing, 1);
    // The -y option prints the path behind each descriptor, which the clean-up below relies on,
    // and -qq keeps strace's exit note out of the list.
    ExecInChild(strace,
                {"-qq", "-y", "-o", "../" + TraceName(), "-e",
                 "trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat",
                 BuiltProgram("pithmerg")},
                setup);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string trace = Dir() + "/../" + TraceName();
  std::ifstream in(trace);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) {
    // fsync(5</tmp/aphorium-Ab12/QUOTES>) = 0 -> fsync(QUOTES)
    line = std::regex_replace(line, std::regex(" += 0$"), "");
    // For a descriptor of the test's directory itself nothing remains, so "fsync()" in the
    // expected list is a sync of the directory, which makes a rename or unlink last.
    line = std::regex_replace(line, std::regex("\\d+<" + Dir() + "/?"), "");
    line = std::regex_replace(line, std::regex(">\\)$"), ")");
    line = std::regex_replace(line, std::regex("\\.new-[A-Za-z0-9]{6}"), ".new-*");
    calls.push_back(line);
  }
  std::remove(trace.c_str());
  if (calls.empty()) GTEST_SKIP() << "strace may not trace here";
  // QUOTES is synced before QUOTES.MRG goes, as that is the only other copy of the lines. The
  // journal goes last: should it reappear after a power loss, it matches the "work file deleted"
  // state above, which the next run clears.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "fsync(QUOTES.JNL.new-*)",
                       "rename(\"QUOTES.JNL.new-*\", \"QUOTES.JNL\")",
                       "fsync()",
                       "rename(\"QUOTES.ADD\", \"QUOTES.MRG\")",
                       "fsync()",
                       "fsync(QUOTES)",
                       "unlink(\"QUOTES.MRG\")",
                       "fsync()",
                       "unlink(\"QUOTES.JNL\")",
                   }));
  ExpectOnlyQuotes();
}

// Also from a QUOTES without its last line end, which the merge gives one.
TEST_F(Pithmerg, KilledAnywhereTheNextRunCompletesTheMerge) {
  const std::string whole = Records(1, 3);
  const std::string added = Records(4, 60000);
  for (const std::string& before : {whole, whole.substr(0, whole.size() - 2)}) {
    WriteFile("QUOTES", before);
    WriteFile("QUOTES.ADD", added);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Run().status, 0);
    const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(SameText(ReadFile("QUOTES"), whole + added));

    std::mt19937 rng(20260);
    // Delays reach one and a half times a measured full run, so kills can fall at any step and
    // also after the merge has ended.
    std::uniform_int_distribution<long> delay(0, runTime.count() * 3 / 2);
    for (int trial = 0; trial < 12; ++trial) {
      WriteFile("QUOTES", before);
      WriteFile("QUOTES.ADD", added);
      // A second kill can land in the run that is finishing the first.
      for (int kills = 0; kills <= trial % 2; ++kills) {
        KillAfter(std::chrono::microseconds(delay(rng)));
      }
      // Its output is not checked, because a merge that ended before the kill leaves this run
      // nothing to do.
      Run();
      EXPECT_TRUE(SameText(ReadFile("QUOTES"), whole + added))
          << "trial " << trial << " from " << before.size() << " bytes";
      ExpectOnlyQuotes();
    }
  }
}

// A limit of one byte stops the run at its journal, before any line moves;
// one of 64 KB stops it while QUOTES grows. The report names the file.
TEST_F(Pithmerg, FullDiskPutsQuotesBackAndTheNextRunCompletes) {
  const std::string before = Records(1, 3);
  const std::string added = Records(4, 1000);
  for (const auto& [limit, full] :
       {std::pair{1LL, std::string("QUOTES.JNL")}, std::pair{64LL * 1024, std::string("QUOTES")}}) {
    WriteFile("QUOTES", before);
    WriteFile("QUOTES.ADD", added);
    // The second limited run starts from what the first left behind, and must restore QUOTES just
    // the same.
    for (int run = 0; run < 2; ++run) {
      const ProgramResult stopped = RunBuiltWithFileLimit("pithmerg", Dir(), limit);
      EXPECT_EQ(stopped.status, 0);
      EXPECT_EQ(stopped.output, kHeader + "Moving\nDisk full in PITHMERG\n" + full + "\n") << limit;
      EXPECT_TRUE(SameText(ReadFile("QUOTES"), before)) << limit;
      ExpectNoJournalDraft();
    }
    const ProgramResult result = Run();
    EXPECT_EQ(result.output, Screen(4000)) << limit;
    EXPECT_TRUE(SameText(ReadFile("QUOTES"), before + added)) << limit;
    ExpectOnlyQuotes();
  }
}

TEST_F(Pithmerg, WaitsForADoorHalfWayThroughARecord) {
  const std::string before = Records(1, 1);
  WriteFile("QUOTES", before);
  DosFile door = OpenLocked("QUOTES.ADD", OpenMode::Append);
  door.Write("half\r\nway\r\n");
  const int merger = StartBuilt("pithmerg", Dir());
  // Without this wait the merge might start only after the door had closed, and the test would
  // pass without any contention.
  EXPECT_TRUE(AwaitLockWaiter(Dir() + "/QUOTES.ADD"));
  door.Write("there\r\n+\r\n");
  door.Close();
  waitpid(merger, nullptr, 0);
  EXPECT_EQ(ReadFile("QUOTES"), before + "half\r\nway\r\nthere\r\n+\r\n");
  ExpectOnlyQuotes();
}

// Doors on several nodes append numbered records while merges run, some of
// them killed part-way: every record arrives in QUOTES once, whole, and each
// node's records in the order it wrote them.
TEST_F(Pithmerg, ContributionsDuringMergesAreNeitherLostNorDoubled) {
  constexpr int kNodes = 4;
  constexpr int kPerNode = 3000;
  std::vector<pid_t> doors;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = fork();
    if (pid == 0) {
      try {
        for (int n = 0; n < kPerNode; ++n) {
          const std::string tag = std::to_string(node) + " " + std::to_string(n);
          const std::string lines[] = {"node " + tag + " first", "", "node " + tag + " third"};
          AppendRecord("QUOTES.ADD", lines);
        }
      } catch (const Failure&) {
        _exit(1);
      }
      // _exit skips the exit handlers and buffered output the child inherited from the test
      // process.
      _exit(0);
    }
    doors.push_back(pid);
  }
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> delay(0, 3000);
  size_t running = doors.size();
  while (running > 0) {
    if (rng() % 3 == 0) {
      KillAfter(std::chrono::microseconds(delay(rng)));
    } else {
      EXPECT_EQ(Run().status, 0);
    }
    for (pid_t& pid : doors) {
      int status = 0;
      // A reaped door is set to 0 and must be skipped, since waitpid with 0 waits for any child in
      // the process group.
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
  }
  // With all doors ended, this run finishes a merge that was killed and takes whatever was added
  // since.
  Run();
  ExpectOnlyQuotes();

  const std::string quotes = ReadFile("QUOTES");
  std::vector<std::string> lines;
  for (size_t at = 0; at < quotes.size();) {
    const size_t end = quotes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "QUOTES ends in a torn line";
    lines.push_back(quotes.substr(at, end - at));
    at = end + 2;
  }
  // 4 nodes of 3000 records with four lines each make 48000 lines.
  ASSERT_EQ(lines.size(), size_t{kNodes * kPerNode * 4});
  std::map<int, int> next;
  for (size_t i = 0; i < lines.size(); i += 4) {
    int node = -1, n = -1;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "node %d %d first", &node, &n), 2) << lines[i];
    const std::string tag = std::to_string(node) + " " + std::to_string(n);
    ASSERT_EQ(lines[i], "node " + tag + " first");
    // The empty second line of a record arrives as a single space.
    ASSERT_EQ(lines[i + 1], " ");
    ASSERT_EQ(lines[i + 2], "node " + tag + " third");
    ASSERT_EQ(lines[i + 3], "+");
    // Each node's count starts at 0 and must rise by one, so a repeat or a gap fails here; the
    // total above catches records missing at the end.
    ASSERT_EQ(n, next[node]++) << "node " << node;
  }
}

}  // namespace
}  // namespace aph::test

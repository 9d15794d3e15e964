#include "platform/dos_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_dir.h"

namespace aph::test {
namespace {

class DosFileTest : public TempDirTest {
 protected:
  int ModeOf(const std::string& name) {
    struct stat st;
    return stat((Dir() + "/" + name).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }

  std::string LinkOf(const std::string& name) {
    std::error_code error;
    return std::filesystem::read_symlink(Dir() + "/" + name, error).string();
  }
};

TEST_F(DosFileTest, ReadAtTakesBytesFromAnOffsetWithoutMovingTheFile) {
  WriteFile("USERS", "0123456789");
  DosFile file("USERS", OpenMode::Input);
  const struct {
    std::int64_t offset;
    size_t size;
    std::string bytes;
  } cases[] = {
      {0, 4, "0123"}, {6, 4, "6789"}, {8, 4, "89"}, {10, 4, ""}, {400, 4, ""}, {3, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(file.ReadAt(c.offset, c.size), c.bytes) << c.offset;
  char next[3] = {};
  ASSERT_EQ(file.Read(next, 2), 2u);
  EXPECT_STREQ(next, "01");
}

TEST_F(DosFileTest, WriteAtReplacesOnlyItsOwnBytes) {
  WriteFile("PCBOARD.SYS", "aaaabbbbcccc");
  DosFile file("PCBOARD.SYS", OpenMode::ReadWrite);
  file.WriteAt(4, "XY");
  file.WriteAt(0, "-1");
  file.Close();
  EXPECT_EQ(ReadFile("PCBOARD.SYS"), "-1aaXYbbcccc");
}

TEST_F(DosFileTest, WriteAtPastTheEndGrowsTheFileAndLeavesThePositionAlone) {
  WriteFile("CALLER2", "ab");
  DosFile file("CALLER2", OpenMode::ReadWrite);
  file.WriteAt(4, "ef");
  file.Write("CD");
  file.Close();
  EXPECT_EQ(ReadFile("CALLER2"), std::string("CD\0\0ef", 6));
}

TEST_F(DosFileTest, AFileOpenedForReadingRefusesWriteAt) {
  WriteFile("USERS", "0123");
  DosFile file("USERS", OpenMode::Input);
  EXPECT_THROW(file.WriteAt(0, "x"), Failure);
  file.Close();
  EXPECT_EQ(ReadFile("USERS"), "0123");
}

// The draft is written whole and only its rename fails: it goes, and what the
// name held stays.
// The same file unwritten reads as the same version; a write that changes its
// length, or another file put in its place, never does.
TEST_F(DosFileTest, VersionTellsAWrittenOrReplacedFile) {
  const struct {
    std::string name;
    std::function<void()> change;
  } cases[] = {
      {"appended", [&] { DosFile("Q", OpenMode::Append).Write("d"); }},
      {"cut short", [&] { DosFile("Q", OpenMode::ReadWrite).Truncate(1); }},
      {"rewritten longer", [&] { WriteFile("Q", "abcdef"); }},
      {"replaced alike", [&] { ReplaceFile("Q", "abc"); }},
  };
  for (const auto& c : cases) {
    WriteFile("Q", "abc");
    const FileVersion before = DosFile("Q", OpenMode::Input).Version();
    EXPECT_EQ(DosFile("Q", OpenMode::Input).Version(), before) << c.name;
    c.change();
    EXPECT_NE(DosFile("Q", OpenMode::Input).Version(), before) << c.name;
  }
}

TEST_F(DosFileTest, ReplaceFileThatCannotRenameRemovesItsDraft) {
  std::filesystem::create_directory("OLD");
  WriteFile("OLD/KEPT", "kept");
  EXPECT_EQ(FailureOf([] { ReplaceFile("OLD", "new\r\n"); }).number, 75);
  EXPECT_EQ(NamesIn(), std::set<std::string>{"OLD"});
  EXPECT_EQ(ReadFile("OLD/KEPT"), "kept");
}

// A link planted under the draft name of old (FILE.NEW) is left alone, and so
// is a draft a killed run left: neither is in the way.
TEST_F(DosFileTest, ReplaceFileFollowsNoPlantedDraft) {
  WriteFile("DOOR.SYS", "old\r\n");
  WriteFile("VICTIM", "precious");
  std::filesystem::create_symlink("VICTIM", "DOOR.NEW");
  const std::string left = "DOOR.SYS.new-AbC123";
  WriteFile(left, "a killed run's");
  EXPECT_EQ(ReplaceFile("DOOR.SYS", "new\r\n"), Replaced::Renamed);
  EXPECT_EQ(ReadFile("DOOR.SYS"), "new\r\n");
  EXPECT_EQ(ReadFile("VICTIM"), "precious");
  EXPECT_EQ(LinkOf("DOOR.NEW"), "VICTIM");
  EXPECT_EQ(ReadFile(left), "a killed run's");
  EXPECT_EQ(NamesIn(), (std::set<std::string>{"DOOR.NEW", "DOOR.SYS", "VICTIM", left}));
}

// The replaced file's mode stays, wider than the umask would make it; a new
// file is made as any other, in upper case.
TEST_F(DosFileTest, ReplaceFileKeepsTheModeOfTheFileItReplaces) {
  const mode_t umaskBefore = umask(022);
  const struct {
    const char* name;
    int mode;  // of the file before, -1 for none
    const char* onDisk;
    int modeAfter;
  } cases[] = {
      {"door.sys", 0640, "door.sys", 0640},
      {"CHAIN.TXT", 0666, "CHAIN.TXT", 0666},
      {"Dorinfo1.Def", 0400, "Dorinfo1.Def", 0400},
      {"thetag.tmp", -1, "THETAG.TMP", 0644},
  };
  for (const auto& c : cases) {
    if (c.mode >= 0) {
      WriteFile(c.name, "old");
      chmod(c.name, static_cast<mode_t>(c.mode));
    }
    EXPECT_EQ(ReplaceFile(c.name, "new"), Replaced::Renamed) << c.name;
    EXPECT_EQ(ReadFile(c.onDisk), "new") << c.name;
    EXPECT_EQ(ModeOf(c.onDisk), c.modeAfter) << c.name;
  }
  umask(umaskBefore);
  EXPECT_EQ(NamesIn().size(), std::size(cases));
}

// The group of a host's file shared with the door stays, where the door is in
// it; root, in every group, gives the draft the file's owner too.
TEST_F(DosFileTest, ReplaceFileKeepsTheOwnerAndGroupOfTheFileItReplaces) {
  std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
  groups.resize(static_cast<size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
  const bool root = geteuid() == 0;
  const uid_t owner = root ? 65534 : geteuid();
  const gid_t group = root ? 65534 : (groups.empty() ? getegid() : groups.back());
  WriteFile("DOOR.SYS", "old");
  ASSERT_EQ(chown("DOOR.SYS", owner, group), 0);
  ReplaceFile("DOOR.SYS", "new");
  struct stat st;
  ASSERT_EQ(stat("DOOR.SYS", &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
}

// A node's drop file linked to where the host keeps it: the link stays a link
// and the host's file gets the write-back, through a chain of links too, and
// made when the link's end is missing.
TEST_F(DosFileTest, ReplaceFileWritesThroughASymbolicLink) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it points at
    bool hostFileThere;
  } cases[] = {
      {"relative", {{"NODE/DOOR.SYS", "../HOST/door.sys"}}, true},
      {"absolute", {{"NODE/DOOR.SYS", "HOST/door.sys"}}, true},
      {"chain", {{"NODE/DOOR.SYS", "NEXT"}, {"NODE/NEXT", "../HOST/door.sys"}}, true},
      {"to a missing file", {{"NODE/DOOR.SYS", "../HOST/door.sys"}}, false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all("NODE");
    std::filesystem::remove_all("HOST");
    std::filesystem::create_directory("NODE");
    std::filesystem::create_directory("HOST");
    if (c.hostFileThere) WriteFile("HOST/door.sys", "old\r\n");
    std::set<std::string> nodeNames;
    for (const auto& [name, target] : c.links) {
      const std::string to = std::string(c.name) == "absolute" ? Dir() + "/" + target : target;
      std::filesystem::create_symlink(to, name);
      nodeNames.insert(std::filesystem::path(name).filename().string());
    }
    EXPECT_EQ(ReplaceFile("NODE\\DOOR.SYS", "new\r\n"), Replaced::Renamed) << c.name;
    EXPECT_EQ(ReadFile("HOST/door.sys"), "new\r\n") << c.name;
    for (const auto& [name, target] : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(name)) << c.name << " " << name;
    }
    EXPECT_EQ(NamesIn("HOST"), std::set<std::string>{"door.sys"}) << c.name;
    EXPECT_EQ(NamesIn("NODE"), nodeNames) << c.name;
  }
}

// What ReplaceFile does in a node directory where the door may write the
// file but not put a new one in its place, as seen from a child: the
// directory read-only to a user, and for root (whom no mode stops) a child
// that becomes nobody, the directory and its files being root's. Its status
// is the failure number, or 0 when the file was renamed, 1 when written in
// place.
class ReadOnlyDirectoryTest : public DosFileTest {
 protected:
  void SetUp() override {
    DosFileTest::SetUp();
    std::filesystem::create_directory("NODE");
    chmod(Dir().c_str(), 0755);
  }
  void TearDown() override {
    chmod("NODE", 0755);
    DosFileTest::TearDown();
  }

  static int InChild(const std::function<Replaced()>& step) {
    const pid_t child = fork();
    if (child == 0) {
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
      int status = 0;
      try {
        status = step() == Replaced::InPlace ? 1 : 0;
      } catch (const Failure& failure) {
        status = failure.number;
      }
      _exit(status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

enum class NodeFile { Regular, Fifo, Missing };

TEST_F(ReadOnlyDirectoryTest, LeavesOnlyTheFileItselfToWriteWhenAllowed) {
  using enum NodeFile;
  const std::string old = "a longer old file\r\n";
  const struct {
    const char* name;
    NodeFile file;
    ReplaceWay way;
    int status;
    std::string after;
    // Open to all but sticky: a draft may be made, but not renamed over
    // another user's file; only root's child is another user.
    bool sticky = false;
  } cases[] = {
      {"in place", Regular, ReplaceWay::RenameOrInPlace, 1, "new\r\n"},
      {"by rename only", Regular, ReplaceWay::Rename, 70, old},
      {"no file to write", Missing, ReplaceWay::RenameOrInPlace, 70, ""},
      {"a FIFO", Fifo, ReplaceWay::RenameOrInPlace, 75, ""},
      {"sticky, in place", Regular, ReplaceWay::RenameOrInPlace, 1, "new\r\n", true},
      {"sticky, by rename only", Regular, ReplaceWay::Rename, 70, old, true},
  };
  for (const auto& c : cases) {
    if (c.sticky && geteuid() != 0) continue;
    chmod("NODE", 0755);
    std::filesystem::remove("NODE/DOOR.SYS");
    if (c.file == Regular) WriteFile("NODE/DOOR.SYS", old);
    if (c.file == Fifo) mkfifo("NODE/DOOR.SYS", 0666);
    if (c.file != Missing) chmod("NODE/DOOR.SYS", 0666);
    chmod("NODE", c.sticky ? 01777 : 0555);
    EXPECT_EQ(InChild([&] { return ReplaceFile("NODE\\DOOR.SYS", "new\r\n", c.way); }), c.status)
        << c.name;
    if (c.file == Regular) {
      EXPECT_EQ(ReadFile("NODE/DOOR.SYS"), c.after) << c.name;
    }
    EXPECT_EQ(NamesIn("NODE").size(), c.file == Missing ? 0u : 1u) << c.name;
  }
}

// Only the lock holder of a file calls this: every draft of the file goes,
// planted links too (not what they point at), and nothing else.
TEST_F(DosFileTest, RemoveLeftDraftsRemovesOnlyTheFilesDrafts) {
  for (const char* name :
       {"QUOTES.JNL", "QUOTES.JNL.new-AbC123", "QUOTES.JNL.new-zz9999", "QUOTES.JNL.new-AbC1234",
        "QUOTES.new-AbC123", "QUOTES.JNL.old-AbC123", "VICTIM"}) {
    WriteFile(name, name);
  }
  std::filesystem::create_symlink("VICTIM", "QUOTES.JNL.new-LiNk00");
  RemoveLeftDrafts("QUOTES.JNL");
  EXPECT_EQ(NamesIn(),
            (std::set<std::string>{"QUOTES.JNL", "QUOTES.JNL.new-AbC1234", "QUOTES.new-AbC123",
                                   "QUOTES.JNL.old-AbC123", "VICTIM"}));
  EXPECT_EQ(ReadFile("VICTIM"), "VICTIM");
}

// A PCBoard record goes back over the start of its file, through a link
// where the host keeps it there; never into a FIFO (which would block the
// door) or anything else that is not a regular file.
TEST_F(DosFileTest, WriteOverStartWritesOnlyIntoARegularFile) {
  WriteFile("HOST.SYS", "aaaabbbb");
  std::filesystem::create_symlink("HOST.SYS", "PCBOARD.SYS");
  WriteOverStart("PCBOARD.SYS", "XY");
  EXPECT_EQ(ReadFile("HOST.SYS"), "XYaabbbb");
  EXPECT_TRUE(std::filesystem::is_symlink("PCBOARD.SYS"));

  ASSERT_EQ(mkfifo("USERS.SYS", 0666), 0);
  std::filesystem::create_directory("CALLER");
  std::filesystem::create_symlink("/dev/null", "NULL.SYS");
  for (const char* name : {"USERS.SYS", "CALLER", "NULL.SYS"}) {
    EXPECT_EQ(FailureOf([&] { WriteOverStart(name, "XY"); }).number, 75) << name;
  }
}

// Doors side by side in one node directory write the drop file back at once:
// none fails, and a reader meanwhile finds one of the whole files each time,
// never an empty or a torn one.
TEST_F(DosFileTest, WritersAtOnceNeverLeaveTheFileEmptyOrTorn) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 100;
  std::vector<std::string> wholes;
  for (int w = 0; w < kWriters; ++w) {
    std::string text;
    for (int line = 0; line < 2000; ++line)
      text += std::string(30, static_cast<char>('a' + w)) + "\r\n";
    wholes.push_back(text);
  }
  WriteFile("DOOR.SYS", wholes[0]);
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    if (pid == 0) {
      int failure = 0;
      for (int round = 0; round < kRounds; ++round) {
        if (const int number = FailureOf([&] { ReplaceFile("DOOR.SYS", wholes[w]); }).number) {
          failure = number;
        }
      }
      _exit(failure);
    }
    writers.push_back(pid);
  }
  int reads = 0, bad = 0;
  for (size_t running = writers.size(); running > 0;) {
    std::ifstream in(Dir() + "/DOOR.SYS", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    ++reads;
    if (std::find(wholes.begin(), wholes.end(), all.str()) == wholes.end()) ++bad;
    for (pid_t& pid : writers) {
      int status = 0;
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "failure " << WEXITSTATUS(status);
        pid = 0;
        --running;
      }
    }
  }
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  EXPECT_EQ(NamesIn(), std::set<std::string>{"DOOR.SYS"});
}

// Only a regular file opens, in every mode and at once: a FIFO would wait in
// its open for the other end, a device would never end.
TEST_F(DosFileTest, WhatIsNotARegularFileIsFailure75NamingIt) {
  ASSERT_EQ(mkfifo("FIFO", 0600), 0);
  std::filesystem::create_symlink("/dev/zero", "ZERO");
  std::filesystem::create_symlink("/dev/null", "NULL");
  std::filesystem::create_directory("ADIR");
  for (const char* name : {"FIFO", "ZERO", "NULL", "ADIR"}) {
    for (const OpenMode mode :
         {OpenMode::Input, OpenMode::Output, OpenMode::Append, OpenMode::ReadWrite}) {
      const Failure failure = FailureOf([&] { DosFile file(name, mode); });
      EXPECT_EQ(failure.number, 75) << name;
      EXPECT_EQ(failure.detail, name);
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo("FIFO"));
}

// Sysops link files where their BBS keeps them.
TEST_F(DosFileTest, ALinkToARegularFileOpensInEveryMode) {
  WriteFile("REAL", "0123");
  std::filesystem::create_symlink("REAL", "LINKED");
  EXPECT_EQ(DosFile("LINKED", OpenMode::Input).ReadAt(0, 10), "0123");
  DosFile("LINKED", OpenMode::Append).Write("45");
  DosFile("LINKED", OpenMode::ReadWrite).WriteAt(0, "ab");
  EXPECT_EQ(ReadFile("REAL"), "ab2345");
  DosFile("LINKED", OpenMode::Output).Write("new");
  EXPECT_EQ(ReadFile("REAL"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink("LINKED"));
}

// An upper-cased DOS name may name nothing on the host: each failure names
// the host path that was tried.
TEST_F(DosFileTest, FailuresNameTheHostPathThatWasTried) {
  std::filesystem::create_directory("node3");
  std::filesystem::create_directory("node3/quotes.add");
  WriteFile("node3/door.sys", "COM1:\r\n");
  const struct {
    const char* what;
    std::function<void()> step;
    int number;
    std::string detail;
  } cases[] = {
      {"missing file", [] { DosFile("NODE3\\PITHOS.LOG", OpenMode::Input); }, 53,
       "node3/PITHOS.LOG"},
      {"missing directory", [] { DosFile("NODE9\\DOOR.SYS", OpenMode::Input); }, 76,
       "NODE9/DOOR.SYS"},
      {"a directory", [] { DosFile("NODE3\\QUOTES.ADD", OpenMode::Append); }, 75,
       "node3/quotes.add"},
      {"write to a file open for reading",
       [] { DosFile("NODE3\\DOOR.SYS", OpenMode::Input).Write("x"); }, 57, "node3/door.sys"},
      {"delete", [] { DeleteFile("NODE3\\GONE"); }, 53, "node3/GONE"},
      {"rename", [] { RenameFile("NODE3\\GONE", "NODE3\\DOOR.SYS"); }, 53,
       "node3/GONE to node3/door.sys"},
      {"replace a directory", [] { ReplaceFile("NODE3\\QUOTES.ADD", "x"); }, 75,
       "node3/quotes.add"},
      {"write over a directory", [] { WriteOverStart("NODE3\\QUOTES.ADD", "x"); }, 75,
       "node3/quotes.add"},
  };
  for (const auto& c : cases) {
    const Failure failure = FailureOf(c.step);
    EXPECT_EQ(failure.number, c.number) << c.what;
    EXPECT_EQ(failure.detail, c.detail) << c.what;
  }
}

}  // namespace
}  // namespace aph::test

/*
 * Runs the built `pithos` with `--check` in a temporary folder and compares what it prints, its
 * exit status and its side effects with what a session would do. A test first puts a drop file and
 * PITHOS.CNF in the folder, then calls `Check`, which runs the program and looks for changed
 * files, bytes on the caller's line and a printed password. It hands the result back, and the test
 * judges the status and passes the output to `ExpectLines`. Tables of cases drive the fixture,
 * failure and caller's line tests; the last of these also runs a real session to compare its log
 * with the check.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/test_clock.h"
#include "tests/support/door_caller.h"
#include "tests/support/pty_pair.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace aph::test {
namespace {

namespace fs = std::filesystem;

// Every fixture's caller has this password; no check may print it.
constexpr char kPassword[] = "SWORDFISH";

// `pithos --check` on a real BBS program's drop file, with a pty as COM1 so
// that anything sent to the caller would show.
struct CheckCase {
  // Becomes the last part of the test's name through `CaseName`, so it must be unique in its table
  // and hold nothing GoogleTest refuses in a name, such as spaces or dots.
  std::string name;
  std::string folder;
  // Written to PITHOS.CNF as it stands, so its spelling also decides how the check quotes the path
  // back.
  std::string dropFile;
  std::vector<std::string> removed;  // fixture files taken away first
  // Lines the check prints, each whole; "{COM1}" stands for the pty's path.
  std::vector<std::string> shown;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in a failure;
// without it a failed case would show as a dump of the struct's bytes.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// The lambda takes `unsigned char` because `std::toupper` is undefined for negative values, which
// a plain `char` above 0x7F can be.
std::string Upper(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

class PithosCheck : public TempDirTest {
 protected:
  // Expects a flat folder and names not yet taken: `fs::copy_file` throws on a subdirectory and on
  // a target that exists. Call it before a test writes files of its own.
  void CopyFolder(const std::string& folder) {
    const fs::path from = fs::path(APHORIUM_FIXTURE_DIR) / "dropfiles" / folder;
    for (const auto& entry : fs::directory_iterator(from)) {
      fs::copy_file(entry.path(), fs::path(Dir()) / entry.path().filename());
    }
  }

  // The drop file's path is the first of four CRLF lines. The file is written in upper case while
  // `Check` asks for "pithos.cnf", so each run also needs the program to find a name whatever its
  // case.
  void Configure(const std::string& dropFile) {
    WriteFile("PITHOS.CNF", dropFile + "\r\nThe Lighthouse BBS\r\nMark\r\nHansen\r\n");
  }

  // Maps each name to its whole content, so comparing two of these shows a file added, removed,
  // renamed or altered. A file rewritten with the same bytes compares equal, as times are not
  // looked at.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(Dir())) {
      const std::string name = entry.path().filename().string();
      files[name] = ReadFile(name);
    }
    return files;
  }

  // The check as a sysop types it, in lower case; the files before and after
  // and what reached the caller's line must agree that nothing happened.
  ProgramResult Check(const std::vector<std::pair<std::string, std::string>>& env = {},
                      const std::vector<std::pair<int, int>>& descriptors = {}) {
    // The defaults come first and the test's own settings after them. The case PortWithoutADevice
    // names APHORIUM_COM1 a second time and counts on the later entry winning.
    std::vector<std::pair<std::string, std::string>> settings = {
        {"APHORIUM_COM1", caller_.SlavePath()}, {"APHORIUM_CONSOLE", "none"}};
    settings.insert(settings.end(), env.begin(), env.end());
    // Taken just before the run, so a test must have all its files in place by the time it calls
    // `Check`.
    const std::map<std::string, std::string> before = Files();
    const ProgramResult run =
        RunBuilt("pithos", {"--check", "pithos.cnf"}, Dir(), "", settings, descriptors);
    // EXPECT rather than ASSERT here and below: the later checks still run, and a function that
    // returns a value cannot use ASSERT.
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(caller_.Receive(1, 200), "");
    // The output is raised to upper case first, so the password is found in whatever case it was
    // printed.
    EXPECT_EQ(Upper(run.output).find(kPassword), std::string::npos) << run.output;
    // The status is left to the test, since some runs must end 0 and others 1.
    return run;
  }

  // Each line is looked for on its own from the start of the output, so neither the order of the
  // lines nor how often they occur is tested.
  void ExpectLines(const std::string& output, const std::vector<std::string>& lines) {
    // A copy, because the marker is replaced in it while the case's own table stays as it is.
    for (std::string line : lines) {
      if (const size_t at = line.find("{COM1}"); at != std::string::npos) {
        // 6 is the length of "{COM1}". One marker a line is replaced; a second would stay as it is
        // and fail to match.
        line.replace(at, 6, caller_.SlavePath());
      }
      // The newlines on both sides make it a whole-line match: "Node: 1 [rule]" does not match "
      // Node: 1 [rule]" or "Node: 16 [rule]". The output's very first line has no newline before
      // it and so cannot be asked for.
      EXPECT_NE(output.find("\n" + line + "\n"), std::string::npos) << line << "\n" << output;
    }
  }

  // One pty lasts for the whole test, so several calls of `Check` share it and its path stays the
  // same between them.
  PtyPair caller_;
};

// Serves each table here; the case type needs a `name` that converts to a string.
template <typename C>
std::string CaseName(const ::testing::TestParamInfo<C>& tested) {
  return tested.param.name;
}

class RealDropFileCheck : public PithosCheck, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(RealDropFileCheck, ShowsTheReadingAndChangesNothing) {
  const CheckCase& c = GetParam();
  CopyFolder(c.folder);
  // `fs::remove` returns false for a name that is not there instead of throwing, so an entry in
  // `removed` must match the fixture's file exactly, case included.
  for (const std::string& name : c.removed) fs::remove(fs::path(Dir()) / name);
  Configure(c.dropFile);
  const ProgramResult run = Check();
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectLines(run.output, c.shown);
}

// The brackets in an expected line tell where a value came from: a line of a text file, an offset
// in a binary one, or a rule. Held values depend on the field's range: 4294967295 is held at
// 2147483647 in CALLINFO.BBS but at 32767 in SFDOORS.DAT, and DOOR.SYS's 32768, one too many for
// 16 bits, is held at 32767.
const CheckCase kCases[] = {
    {"MysticDoorSys",
     "mystic-remote",
     "DOOR.SYS",
     {},
     {
         "  line 1: \"DOOR.SYS\" gives drop file \"DOOR.SYS\"",
         "Reader: DOOR.SYS: the path is \"DOOR.SYS\"",
         "  UserPassword = (set)  [DOOR.SYS line 14]",
         "  MaxDailyFiles = 32767  [DOOR.SYS line 46]",
         "  LastCallDate = \"03-09-24\"  [DOOR.SYS line 17, then rule]",
         "Held: line 46 \"32768\" held at 32767, written back as it came",
         "Drop file: remote, as ConnectSpeed \"38400\" is not \"LOCAL\" [rule]",
         "Node: 2 [DOOR.SYS line 4]",
         "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437",
     }},
    // Synchronet writes PCBoard's drop file without the data file beside it.
    {"SynchronetPcBoardSys",
     "synchronet-remote",
     "PCBOARD.SYS",
     {"PCBOARD.DAT"},
     {
         "Reader: PCBOARD.SYS: the path is \"PCBOARD.SYS\"",
         "  UserName = \"Jane Doe\"  [PCBOARD.SYS offset 84]",
         "  UserPassword = (set)  [PCBOARD.SYS offset 40]",
         "  TimeLeftAtEntry = 45  [PCBOARD.SYS offset 109]",
         "Note: PCBOARD.DAT not found: the session runs without the users file and the caller "
         "log",
         "Drop file: remote, as ConnectSpeed \"TELNE\" is not \"LOCAL\" [PCBOARD.SYS offset 18]",
     }},
    // With the data file, the users file is read and neither it nor the
    // caller log is written.
    {"SynchronetPcBoardSysWithItsUsersFile",
     "synchronet-remote",
     "PCBOARD.SYS",
     {},
     {
         "  SecurityLevel = 50  [USERS offset 107]",
         "  UsersFilePath = \"USERS\"  [rule]",
         "  CallerLogPath = \"CALLER\"  [rule]",
     }},
    {"MysticChainTxt",
     "mystic-remote",
     "CHAIN.TXT",
     {},
     {"Reader: CHAIN.TXT: the path is \"CHAIN.TXT\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"MysticDorInfo",
     "mystic-remote",
     "DORINFO1.DEF",
     {},
     {"Reader: DORINFO: the path, \"DORINFO1.DEF\", holds \"DORINFO\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"PcBoardSys",
     "pcboard-remote",
     "PCBOARD.SYS",
     {},
     {"Reader: PCBOARD.SYS: the path is \"PCBOARD.SYS\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"PcBoardUsersSys",
     "pcboard-remote",
     "USERS.SYS",
     {},
     {"Reader: USERS.SYS: the path is \"USERS.SYS\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"SpitfireSfDoorsDat",
     "spitfire-remote",
     "SFDOORS.DAT",
     {},
     {"Reader: SFDOORS.DAT: the path is \"SFDOORS.DAT\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"SynchronetCallInfoBbs",
     "synchronet-remote",
     "CALLINFO.BBS",
     {},
     {"Reader: CALLINFO.BBS: the path is \"CALLINFO.BBS\"",
      "Held: line 14 \"4294967295\" held at 2147483647, written back as it came",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"SynchronetChainTxt",
     "synchronet-remote",
     "CHAIN.TXT",
     {},
     {"Reader: CHAIN.TXT: the path is \"CHAIN.TXT\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"SynchronetDoorSys",
     "synchronet-remote",
     "DOOR.SYS",
     {},
     {"Reader: DOOR.SYS: the path is \"DOOR.SYS\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"SynchronetDorInfo",
     "synchronet-remote",
     "DORINFO2.DEF",
     {},
     {"Reader: DORINFO: the path, \"DORINFO2.DEF\", holds \"DORINFO\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"SynchronetSfDoorsDat",
     "synchronet-remote",
     "SFDOORS.DAT",
     {},
     {"Reader: SFDOORS.DAT: the path is \"SFDOORS.DAT\"",
      "Held: line 25 \"4294967295\" held at 32767, written back as it came",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"SynchronetUsersSys",
     "synchronet-remote",
     "USERS.SYS",
     {},
     {"Reader: USERS.SYS: the path is \"USERS.SYS\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"WildcatCallInfoBbs",
     "wildcat2-remote",
     "CALLINFO.BBS",
     {},
     {"Reader: CALLINFO.BBS: the path is \"CALLINFO.BBS\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"WildcatDoorSys",
     "wildcat3-remote",
     "DOOR.SYS",
     {},
     {"Reader: DOOR.SYS: the path is \"DOOR.SYS\"",
      "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437"}},
    {"WildcatUserInfoDat",
     "wildcat3-remote",
     "USERINFO.DAT",
     {},
     {
         "Reader: USERINFO.DAT: the path is \"USERINFO.DAT\"",
         "Caller: remote on COM1, device \"{COM1}\", raw bytes, code page 437",
     }},
};

// The parts join up as
// "Fixtures/RealDropFileCheck.ShowsTheReadingAndChangesNothing/MysticDoorSys", which is the name
// to filter by for one case.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealDropFileCheck, ::testing::ValuesIn(kCases),
                         CaseName<CheckCase>);

// A modern host's file: the caller on the host's telnet socket, which the
// check names and leaves alone. The host starts the check with it open.
TEST_F(PithosCheck, Door32SysNamesTheHostsDescriptorAndTheSettingsWin) {
  WriteFile(
      "DOOR32.SYS",
      "2\r\n5\r\n38400\r\nThe Lighthouse BBS\r\n7\r\nJane Doe\r\nJane\r\n50\r\n45\r\n1\r\n2\r\n");
  // Lower case on purpose, against the file's upper case: the check must find the file and still
  // quote the path as configured.
  Configure("door32.sys");
  int ends[2];
  // Close-on-exec keeps the program from inheriting either end under its original number; it is
  // meant to hold the socket as descriptor 5, from the pair given to `Check`.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const ProgramResult run = Check({{"APHORIUM_CHARSET", "utf-8"}}, {{ends[0], 5}});
  // The test's own copy must go before the read below. While it is open the other end sees no end
  // of file, and `recv` would give -1 instead of 0.
  close(ends[0]);
  char sent = 0;
  // 0 is end of file with nothing before it. A byte sent by the check would give 1, and
  // MSG_DONTWAIT keeps a socket still open somewhere from hanging the test.
  EXPECT_EQ(recv(ends[1], &sent, 1, MSG_DONTWAIT), 0) << "nothing was sent on the socket";
  close(ends[1]);
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectLines(run.output, {
                              "  line 1: \"door32.sys\" gives drop file \"door32.sys\"",
                              "Reader: DOOR32.SYS: the path is \"door32.sys\"",
                              "  UserName = \"Jane Doe\"  [door32.sys line 6]",
                              "  CallerDevice = \"fd:5\"  [rule]",
                              "  CallerTelnet = 1  [rule]",
                              "Settings: APHORIUM_CALLER unset, APHORIUM_PROTOCOL unset, "
                              "APHORIUM_CHARSET=\"utf-8\"",
                              "Caller: remote on COM1, device \"fd:5\", telnet, UTF-8",
                          });
}

// A host that says telnet in DOOR32.SYS but runs the door on a pty or a
// pipe speaks telnet itself: the door sends plain bytes, and says why.
TEST_F(PithosCheck, Door32SysTelnetOffASocketIsRawBytesAndSaysWhy) {
  // The same drop file as in the socket test, so the kind of descriptor 5 is what changes the
  // protocol.
  WriteFile(
      "DOOR32.SYS",
      "2\r\n5\r\n38400\r\nThe Lighthouse BBS\r\n7\r\nJane Doe\r\nJane\r\n50\r\n45\r\n1\r\n2\r\n");
  Configure("door32.sys");
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const ProgramResult run = Check({}, {{ends[0], 5}});
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(run.status, 0) << run.output;
  // The reading keeps CallerTelnet at 1 while the caller's line says raw bytes: the check shows
  // what the file said and what was decided from it separately.
  ExpectLines(run.output, {
                              "  CallerTelnet = 1  [rule]",
                              "Protocol: raw bytes, though the drop file says telnet: \"fd:5\" is "
                              "not a socket, so the host speaks telnet itself",
                              "Caller: remote on COM1, device \"fd:5\", raw bytes, code page 437",
                          });
}

// A host that waits for the door to connect: the check names where the
// session would connect, and does not.
TEST_F(PithosCheck, ATcpPlaceIsShownAndNotConnectedTo) {
  // Made before the run because its port goes into both the setting and the expected lines.
  FarEnd host{FarEnd::Awaiting{}};
  const std::string device = "tcp:127.0.0.1:" + std::to_string(host.Port());
  WriteFile(
      "DOOR32.SYS",
      "2\r\n-1\r\n38400\r\nThe Lighthouse BBS\r\n7\r\nJane Doe\r\nJane\r\n50\r\n45\r\n1\r\n2\r\n");
  Configure("door32.sys");
  const ProgramResult run = Check({{"APHORIUM_CALLER", device}, {"APHORIUM_PROTOCOL", "raw"}});
  EXPECT_EQ(run.status, 0) << run.output;
  ExpectLines(run.output,
              {
                  "Connect: a session connects to 127.0.0.1 port " + std::to_string(host.Port()) +
                      " (the check does not)",
                  "Caller: remote on COM1, device \"" + device + "\", raw bytes, code page 437",
              });
  // Asked after the run has ended: a connection made during it would still be waiting to be
  // accepted.
  EXPECT_FALSE(host.Accept(0.2)) << "the check connected";
}

// Synchronet names node 16's file DORINFO10.DEF; the name cannot say which
// node that is, the sysop's setting does.
TEST_F(PithosCheck, TheNodeSettingWinsOverWhatTheDropFileSays) {
  CopyFolder("synchronet-remote");
  // Only the name changes; the content is still that of node 2's file. The first run below must
  // therefore give node 1 by rule, neither 2 nor 10.
  fs::rename(fs::path(Dir()) / "DORINFO2.DEF", fs::path(Dir()) / "DORINFO10.DEF");
  Configure("dorinfo10.def");
  const ProgramResult unset = Check();
  EXPECT_EQ(unset.status, 0) << unset.output;
  ExpectLines(unset.output, {
                                "Reader: DORINFO: the path ends in \"dorinfo10.def\", of the form "
                                "\"DORINFO??.DEF\"",
                                "Node: 1 [rule]",
                            });
  // The same folder serves all three runs, which works because a check leaves its files unchanged.
  // The line must name both the winner, 16, and the 1 it replaced.
  const ProgramResult set = Check({{"APHORIUM_NODE", "16"}});
  EXPECT_EQ(set.status, 0) << set.output;
  ExpectLines(set.output, {"Node: 16 [APHORIUM_NODE, over the drop file's 1]"});
  // A value that is no number is a failure with status 1; the check does not fall back to the drop
  // file's node.
  const ProgramResult bad = Check({{"APHORIUM_NODE", "sixteen"}});
  EXPECT_EQ(bad.status, 1) << bad.output;
  ExpectLines(bad.output, {"Failure: ERROR # 5 (Illegal function call): APHORIUM_NODE: "
                           "\"sixteen\""});
}

TEST_F(PithosCheck, TheSysopsSettingWinsOverTheDropFile) {
  CopyFolder("mystic-remote");
  Configure("DOOR.SYS");
  const ProgramResult run = Check({{"APHORIUM_CALLER", "local"}});
  EXPECT_EQ(run.status, 0) << run.output;
  // The drop file's own verdict, remote, is still shown before the line that overrules it, so a
  // sysop can see both.
  ExpectLines(run.output,
              {
                  "Drop file: remote, as ConnectSpeed \"38400\" is not \"LOCAL\" [rule]",
                  "APHORIUM_CALLER wins over the drop file",
                  "Caller: at the sysop's keyboard; no line is opened",
              });
}

TEST_F(PithosCheck, TellsTheMostQuotesACallMayAdd) {
  CopyFolder("mystic-remote");
  Configure("DOOR.SYS");
  // Unset gives the default of 20; the next run shows that a set value replaces it and is quoted
  // back.
  ExpectLines(Check().output, {"Quotes: at most 20 a call (APHORIUM_MOST_QUOTES unset)"});
  ExpectLines(Check({{"APHORIUM_MOST_QUOTES", "3"}}).output,
              {"Quotes: at most 3 a call (APHORIUM_MOST_QUOTES=\"3\")"});
}

// A session would show these, wait and end; the check tells them at once and
// ends 1, so a script sees the door would not run.
struct FailedCase {
  std::string name;
  std::string dropFile;
  std::string bytes;
  std::vector<std::string> shown;
  // The default lets cases that need no settings leave this out.
  std::vector<std::pair<std::string, std::string>> env = {};
};

void PrintTo(const FailedCase& c, std::ostream* out) { *out << c.name; }

class FailedCheck : public PithosCheck, public ::testing::WithParamInterface<FailedCase> {};

TEST_P(FailedCheck, TellsTheFailureWithoutWaitingAndEndsOne) {
  const FailedCase& c = GetParam();
  // Empty `bytes` means no file at all, which is how the Missing case is made; a file that exists
  // with no content cannot be described this way.
  if (!c.bytes.empty()) WriteFile(c.dropFile, c.bytes);
  Configure(c.dropFile);
  // On the real clock, where a wait of seconds would show.
  std::vector<std::pair<std::string, std::string>> env = c.env;
  // Added to a copy, as the case itself is const.
  env.push_back(kRealClock);
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult run = Check(env);
  // The limit covers the whole of `Check`, including its reading of the folder and its listening
  // on the pty, so longer waits there use up part of the two seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(run.status, 1) << run.output;
  ExpectLines(run.output, c.shown);
}

// The two broken DOOR.SYS files fail at different points: one line is refused as too short, while
// four lines pass that test and run into the end of the file during reading. In the two
// bad-setting cases the drop file is complete, so the setting is what fails.
const FailedCase kFailures[] = {
    {"TooShort",
     "DOOR.SYS",
     "COM1:\r\n",
     {"Refused; a session shows this and ends:", "  Error reading DOOR.SYS"}},
    {"NoFormatClaimsThePath",
     "CALLER.TXT",
     "",
     {"Reader: none claims the path",
      "  Configuration error!  You must specify the path to one of the following:"}},
    {"Missing", "DOOR.SYS", "", {"Failure: ERROR # 53 in Line 30 (File not found): DOOR.SYS"}},
    {"UnknownSetting",
     "DOOR32.SYS",
     "0\r\n0\r\n0\r\nBBS\r\n1\r\nJane Doe\r\nJane\r\n50\r\n45\r\n1\r\n2\r\n",
     {"Failure: ERROR # 5 (Illegal function call): APHORIUM_CHARSET: \"ebcdic\""},
     {{"APHORIUM_CHARSET", "ebcdic"}}},
    {"MostQuotesNotANumber",
     "DOOR32.SYS",
     "0\r\n0\r\n0\r\nBBS\r\n1\r\nJane Doe\r\nJane\r\n50\r\n45\r\n1\r\n2\r\n",
     {"Failure: ERROR # 5 (Illegal function call): APHORIUM_MOST_QUOTES: \"many\""},
     {{"APHORIUM_MOST_QUOTES", "many"}}},
    {"EndsBeforeItsLines",
     "DOOR.SYS",
     "COM1:\r\n38400\r\n8\r\n2\r\n",
     {"Failure: ERROR # 62 in Line 30 (Input past end of file): DOOR.SYS"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailedCheck, ::testing::ValuesIn(kFailures), CaseName<FailedCase>);

// The caller's line as the session would open it: the check ends 1 with the
// failure that the session then meets and logs.
struct LineCase {
  std::string name;
  std::string dropFile;
  std::string bytes;
  // Given to the check and to the session alike, so that both meet the same failure.
  std::vector<std::pair<std::string, std::string>> env;
  // The text after the error's name in the check's output and also the end of the session's log
  // line, so both must word it the same.
  std::string failed;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class CallerLineCheck : public PithosCheck, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CallerLineCheck, FailsAsTheSessionWould) {
  const LineCase& c = GetParam();
  WriteFile(c.dropFile, c.bytes);
  Configure(c.dropFile);
  // The check goes first because it leaves the folder as it was; the session writes LINTEL.ERR,
  // and its log must start from nothing.
  const ProgramResult check = Check(c.env);
  EXPECT_EQ(check.status, 1) << check.output;
  ExpectLines(check.output, {"Failure: ERROR # 68 (Device unavailable): " + c.failed});

  // Repeats the defaults that `Check` sets up and must be kept in step with them, or the two runs
  // would no longer be comparable. `Check` itself cannot run the session, as it demands that no
  // file changes.
  std::vector<std::pair<std::string, std::string>> settings = {
      {"APHORIUM_COM1", caller_.SlavePath()}, {"APHORIUM_CONSOLE", "none"}};
  settings.insert(settings.end(), c.env.begin(), c.env.end());
  const ProgramResult session = RunBuilt("pithos", {"pithos.cnf"}, Dir(), "", settings);
  // A session ends 0 even on this failure, so the log is what proves it; the check ends 1 for the
  // same fault.
  EXPECT_EQ(session.status, 0);
  const std::string log = ReadFile("LINTEL.ERR");
  // Matched from the file's first byte, and the next line to its last, so an entry logged before
  // or after this one fails the test. The log's spacing, "#  68 ", differs from the check's "#
  // 68".
  EXPECT_TRUE(log.starts_with("Lintel: ERROR #  68  in Line 9901 ")) << log;
  EXPECT_TRUE(log.ends_with(" - " + c.failed + "\r\n")) << log;
}

// DOOR32.SYS as hosts write it for a telnet caller, its descriptor on line 2.
std::string Door32Sys(const std::string& descriptor) {
  // Takes text without a line ending, so that a case can pass "-1" as easily as "987".
  return "2\r\n" + descriptor +
         "\r\n38400\r\nThe Lighthouse BBS\r\n7\r\nJane Doe\r\nJane\r\n50\r\n45\r\n1\r\n2\r\n";
}

// 987 stands for a number that nothing has opened in the program, and -1 can never be an open
// descriptor. The two DOOR.SYS cases take the failure from a setting instead, and for a port the
// device path alone is the whole message.
INSTANTIATE_TEST_SUITE_P(Cases, CallerLineCheck,
                         ::testing::Values(
                             // ENiGMA's "io: socket" writes -1: it waits for the door to connect.
                             LineCase{"Door32SysWithoutADescriptor",
                                      "DOOR32.SYS",
                                      Door32Sys("-1"),
                                      {},
                                      "fd:-1 is not an open descriptor"},
                             LineCase{"Door32SysDescriptorNotOpen",
                                      "DOOR32.SYS",
                                      Door32Sys("987"),
                                      {},
                                      "fd:987 is not an open descriptor"},
                             LineCase{"SettingNamesAClosedDescriptor",
                                      "DOOR.SYS",
                                      CallerDoorSys(),
                                      {{"APHORIUM_CALLER", "fd:987"}},
                                      "fd:987 is not an open descriptor"},
                             LineCase{"PortWithoutADevice",
                                      "DOOR.SYS",
                                      CallerDoorSys(),
                                      {{"APHORIUM_COM1", "/nonexistent/ttyS0"}},
                                      "/nonexistent/ttyS0"}),
                         CaseName<LineCase>);

}  // namespace
}  // namespace aph::test

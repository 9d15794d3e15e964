#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/print_forms.h"
#include "common/time_forms.h"
#include "tests/e2e/sysop_screen.h"
#include "tests/support/run_program.h"

namespace aph::test {
namespace {

namespace fs = std::filesystem;

// A session on the drop files a real BBS program wrote, run in a copy of its
// folder with the caller on COM1. Every one describes Jane Doe, level 50,
// with 45 minutes left.
struct RealDropFile {
  std::string name;
  std::string folder;
  std::string dropFile;
  // Where the time left comes back: a text line of `writtenFile`, in units of
  // `seconds` (CHAIN.TXT counts seconds), or at offset 109 of a PCBOARD.SYS
  // when `line` is 0.
  std::string writtenFile;
  int line;
  int seconds = 1;
};

void PrintTo(const RealDropFile& c, std::ostream* out) { *out << c.name; }

std::string Lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The last two rows of the sysop's screen are the status rows.
std::array<std::string, 2> StatusRows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  if (rows.size() < 2) return {};
  return {rows[rows.size() - 2], rows.back()};
}

// What `pithos --check` printed of the session fields, by name, a text
// without its quotes. A field it leaves out holds its empty value.
class CheckedFields {
 public:
  explicit CheckedFields(const std::string& output) {
    static const std::regex field(R"re(  (\w+) = "?(.*?)"?  \[.*\])re");
    std::istringstream lines(output);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
      if (std::regex_match(line, match, field)) fields_[match[1]] = match[2];
    }
  }

  std::string Text(const std::string& name) const {
    const auto found = fields_.find(name);
    return found == fields_.end() ? "" : found->second;
  }

  int Number(const std::string& name) const {
    const std::string text = Text(name);
    return text.empty() ? 0 : std::stoi(text);
  }

 private:
  std::map<std::string, std::string> fields_;
};

// Columns numbered from 1, as the screen's.
std::string At(const std::string& row, int column, size_t width) {
  return static_cast<size_t>(column) <= row.size()
             ? row.substr(static_cast<size_t>(column) - 1, width)
             : "";
}

// A number in a "###" field as it stays on the screen: the columns after it
// are drawn over what does not fit.
std::string InThreeColumns(int number) { return UsingForm("###", number).substr(0, 3); }

// Where the status rows show something other than what the check said, for
// a last drawing between `firstMinute` and `lastMinute` of the session.
std::vector<std::string> Disagreements(const CheckedFields& checked,
                                       const std::array<std::string, 2>& rows, int firstMinute,
                                       int lastMinute) {
  std::vector<std::string> differ;
  const auto compare = [&](const std::string& fields, const std::string& said,
                           const std::string& shown) {
    if (shown != said) {
      differ.push_back(fields + ": the check \"" + said + "\", the screen \"" + shown + "\"");
    }
  };
  const auto drawn = [&](const std::string& fields, int row, int column, const std::string& said) {
    compare(fields, said, At(rows[static_cast<size_t>(row - 24)], column, said.size()));
  };
  const auto number = [&](const char* name) { return std::to_string(checked.Number(name)); };

  const int node = checked.Number("NodeNumber");
  drawn("NodeNumber", 24, 1, number("NodeNumber") + (node < 10 ? " " : ""));
  const bool corrected = checked.Number("LocalMode") == 0 && checked.Number("ErrorCorrected") != 0;
  drawn("ConnectSpeed, ErrorCorrected, UserName", 24, 3,
        "(" + checked.Text("ConnectSpeed") + (corrected ? "E" : "") + ") " +
            checked.Text("UserName"));
  drawn("LogonTime", 24, 75, checked.Text("LogonTime"));
  drawn("LastCallDate", 25, 3, "(" + checked.Text("LastCallDate") + ")");
  drawn("SecurityLevel", 25, 15, "Sec(0)=" + number("SecurityLevel"));
  // Times On has a form for each size; its digits are what count.
  std::string counts = At(rows[1], 27, 33);
  std::erase_if(counts, [](char c) { return c == ' ' || c == ','; });
  compare("TimesOn, Uploads, Downloads",
          "TimesOn=" + number("TimesOn") + "Up:Dn=" + number("Uploads") + ":" + number("Downloads"),
          counts);

  // The minutes are reckoned from the clock when the rows were last drawn.
  const int logon = checked.Number("LogonMinute");
  const int left = checked.Number("TimeLeftAtEntry") - checked.Number("TimeAdjust") -
                   checked.Number("ExtraTimeUsed");
  bool usedShown = false;
  bool leftShown = false;
  for (int minute = firstMinute; minute <= lastMinute; ++minute) {
    usedShown = usedShown || At(rows[0], 71, 3) == InThreeColumns(MinutesFrom(logon, minute));
    leftShown = leftShown ||
                At(rows[1], 71, 3) == InThreeColumns(std::max(0, left - (minute - firstMinute)));
  }
  if (!usedShown) drawn("LogonMinute", 24, 71, InThreeColumns(MinutesFrom(logon, firstMinute)));
  if (!leftShown) drawn("TimeLeftAtEntry, TimeAdjust, ExtraTimeUsed", 25, 71, InThreeColumns(left));
  return differ;
}

class RealDropFiles : public SysopScreen, public ::testing::WithParamInterface<RealDropFile> {
 protected:
  int TimeLeftWrittenBack(const RealDropFile& c) {
    const std::string written = ReadFile(c.writtenFile);
    if (c.line > 0) return std::stoi(LineOf(written, c.line)) / c.seconds;
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(written.at(at)); };
    return static_cast<std::int16_t>(byte(109) | byte(110) << 8);
  }

  // The session up to its end, once the caller quit at the menu.
  void ExpectShownAndWrittenBack(const RealDropFile& c) {
    const DoorEnd end = End();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    EXPECT_FALSE(Exists("LINTEL.ERR")) << ReadFile("LINTEL.ERR");
    ExpectStatusRows();
    const int timeLeft = TimeLeftWrittenBack(c);
    EXPECT_TRUE(timeLeft == 45 || timeLeft == 44) << timeLeft;
  }

  void ExpectStatusRows();

  // The check as the sysop runs it in the session's folder, with the
  // session's line for COM1.
  CheckedFields Check() {
    const ProgramResult run =
        RunBuilt("pithos", {"--check", "PITHOS.CNF"}, Dir(), "",
                 {{"APHORIUM_COM1", caller_.Device()}, {"APHORIUM_CONSOLE", "none"}});
    EXPECT_EQ(run.status, 0) << run.output;
    return CheckedFields(run.output);
  }

  void Arrange(const RealDropFile& c) {
    CopyFolder(c.folder);
    WriteFile("PITHOS.CNF", c.dropFile + "\r\nThe Lighthouse BBS\r\nMark\r\nHansen\r\n");
  }
};

TEST_P(RealDropFiles, RunASessionShownOnTheStatusRowsAndWrittenBack) {
  const RealDropFile& c = GetParam();
  Arrange(c);
  Start(OnTheTerminal());
  ToMenu();
  caller_.Type("q");
  ExpectShownAndWrittenBack(c);
}

// The same files on a telnet node of a host that hands the door the caller's
// socket on standard input and output: the setting says so, whatever line
// the file names.
TEST_P(RealDropFiles, RunWithTheCallerOnATelnetSocketTheSettingNames) {
  const RealDropFile& c = GetParam();
  Arrange(c);
  ScriptedEnd client{FarEnd::OverTcp{}};
  DoorStart start;
  start.console = sysop_.Device();
  start.socket = client.DoorSocket();
  start.socketOnStdio = true;
  start.env = {{"APHORIUM_CALLER", "stdio"}, {"APHORIUM_PROTOCOL", "telnet"}};
  Start(start);
  ASSERT_TRUE(client.Await("\x1b[6n", kPatience)) << client.Seen();
  client.Type("\x1b[24;80R");
  ASSERT_TRUE(client.Await("to Continue", kPatience)) << client.Seen();
  client.Type("\r");
  ASSERT_TRUE(client.Await("Enter choice: ", kPatience)) << client.Unawaited();
  client.Type("q");
  ExpectShownAndWrittenBack(c);
}

// The status rows of a session show what the check printed for the same
// files: a check that reads a field otherwise than the session fails here.
TEST_P(RealDropFiles, TheCheckTellsWhatTheSessionShows) {
  const RealDropFile& c = GetParam();
  Arrange(c);
  // Some readers take the logon time or date from the clock: a check on
  // each side of the session's start brackets the minute the session read.
  const CheckedFields before = Check();
  Start(OnTheTerminal());
  ToMenu();
  const CheckedFields after = Check();
  caller_.Type("q");
  const DoorEnd end = End();
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.status, 0);
  int lastMinute = LatestDoorMinute();
  if (lastMinute < startMinute_) lastMinute += 1440;
  const std::string screen = LeftOnScreen();
  const std::array<std::string, 2> rows = StatusRows(screen);
  const std::vector<std::string> early = Disagreements(before, rows, startMinute_, lastMinute);
  const std::vector<std::string> late = Disagreements(after, rows, startMinute_, lastMinute);
  EXPECT_TRUE(early.empty() || late.empty()) << ::testing::PrintToString(early) << "\n"
                                             << ::testing::PrintToString(late) << "\n"
                                             << screen;
}

void RealDropFiles::ExpectStatusRows() {
  const std::string screen = LeftOnScreen();
  const std::array<std::string, 2> rows = StatusRows(screen);
  const std::string status = Lower(rows[0] + "\n" + rows[1]);
  EXPECT_NE(status.find("jane doe"), std::string::npos) << screen;
  EXPECT_NE(status.find("=50 "), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Pithos, RealDropFiles,
    ::testing::Values(
        RealDropFile{"MysticDoorSys", "mystic-remote", "DOOR.SYS", "DOOR.SYS", 19},
        RealDropFile{"MysticChainTxt", "mystic-remote", "CHAIN.TXT", "CHAIN.TXT", 16, 60},
        RealDropFile{"MysticDorInfo1Def", "mystic-remote", "DORINFO1.DEF", "DORINFO1.DEF", 12},
        RealDropFile{"SynchronetDoorSys", "synchronet-remote", "DOOR.SYS", "DOOR.SYS", 19},
        RealDropFile{"SynchronetChainTxt", "synchronet-remote", "CHAIN.TXT", "CHAIN.TXT", 16, 60},
        RealDropFile{"SynchronetDorInfo2Def", "synchronet-remote", "DORINFO2.DEF", "DORINFO2.DEF",
                     12},
        RealDropFile{"SynchronetCallInfoBbs", "synchronet-remote", "CALLINFO.BBS", "CALLINFO.BBS",
                     5},
        RealDropFile{"SynchronetSfDoorsDat", "synchronet-remote", "SFDOORS.DAT", "SFDOORS.DAT", 7},
        RealDropFile{"SynchronetPcBoardSys", "synchronet-remote", "PCBOARD.SYS", "PCBOARD.SYS", 0},
        RealDropFile{"SynchronetUsersSys", "synchronet-remote", "USERS.SYS", "PCBOARD.SYS", 0},
        RealDropFile{"PcBoardPcBoardSys", "pcboard-remote", "PCBOARD.SYS", "PCBOARD.SYS", 0},
        RealDropFile{"PcBoardUsersSys", "pcboard-remote", "USERS.SYS", "PCBOARD.SYS", 0},
        RealDropFile{"SpitfireSfDoorsDat", "spitfire-remote", "SFDOORS.DAT", "SFDOORS.DAT", 7},
        RealDropFile{"Wildcat2CallInfoBbs", "wildcat2-remote", "CALLINFO.BBS", "CALLINFO.BBS", 5},
        RealDropFile{"Wildcat3UserInfoDat", "wildcat3-remote", "USERINFO.DAT", "DOOR.SYS", 19}),
    [](const ::testing::TestParamInfo<RealDropFile>& tested) { return tested.param.name; });

}  // namespace
}  // namespace aph::test

/*
 * Checks the two status rows, 24 and 25, that a door keeps on the sysop's local screen, and the
 * reckoning of minutes behind them. The tests work on the shared Framework() and Session() state:
 * they set fields or move the fake clock, call UpdateStatusLine, RedrawStatusLine or
 * ToggleKeyHelp, and read back the reckoned minutes or the screen's cells. With the display off
 * the minutes must still come out right while the rows stay untouched. The last group compares an
 * incremental redraw with a full draw over blanked rows, so a new field on the rows needs a case
 * there too.
 */
#include "framework/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "platform/clock.h"
#include "terminal/local_screen.h"
#include "tests/framework/door_session.h"

namespace aph {
namespace {

// Gives the tests one known caller. The expected rows below are spelled out from these values, so
// a change here shifts texts and columns in many tests.
class StatusLineTest : public test::DoorSessionTest {
 protected:
  void SetUp() override {
    DoorSessionTest::SetUp();
    FrameworkState& state = Framework();
    state.DoorTitle = "Aphorium";
    // The version follows the title directly, so its leading blank is what separates the two words
    // on row 24.
    state.DoorVersion = " Version 6.02 Release ";
    // A place away from the status rows, so that a draw which fails to put the cursor back shows
    // up.
    state.CursorRow = 5;
    state.CursorCol = 9;
    SessionInfo& session = Session();
    session.ConnectSpeed = "14400";
    session.UserName = "Jo Caller";
    // The minute and the text are separate inputs: minutes used are counted from LogonMinute,
    // while row 24 prints LogonTime as it stands. At 21:07 the count is 1267 - 1260 = 7.
    session.LogonMinute = 21 * 60;
    session.LogonTime = "21:00";
    session.LastCallDate = "12-01-26";
    session.SecurityLevel = 100;
    session.TimesOn = 12;
    session.Uploads = 3;
    session.Downloads = 7;
    session.DropFileKind = DropFileKind::DoorSys;
    // Tests that expect nothing to be drawn compare a row with 80 blanks, so the rows must start
    // out blank.
    BlankStatusRows();
  }

  // Columns count from 1 as on the screen, while the row's text counts from 0, hence the minus
  // one.
  static std::string At(int row, int column, size_t length) {
    return TheLocalScreen().RowText(row).substr(static_cast<size_t>(column - 1), length);
  }
};

// One moment in a session and the four figures it must give. A nowAt smaller than startedAt means
// that midnight has passed in between.
struct ReckonCase {
  const char* name;
  double startedAt;  // seconds since midnight
  double nowAt;
  int logonMinute;
  int timeLeft;
  int timeAdjust;
  int nowMinute, elapsed, used, left;
};

class Reckoning : public StatusLineTest, public ::testing::WithParamInterface<ReckonCase> {};

// Minutes left are the time at entry, less the minutes since the door started, less TimeAdjust,
// and not below zero. NeverBelowZero gives 30 - 26 - 5 = -1, shown as 0; SysopGaveTime gives 30 -
// 1 + 10 = 39, since a negative adjustment adds time.
TEST_P(Reckoning, ComputesTheCallersMinutes) {
  const ReckonCase& c = GetParam();
  clock_.Set({1996, 3, 5, c.startedAt});
  // Elapsed minutes count from this minute and used minutes from LogonMinute, so the two differ
  // when the caller logged on before opening the door.
  Framework().SessionStartMinute = static_cast<std::int16_t>(c.startedAt / 60);
  // Adds a day when the end lies past midnight. AcrossMidnight moves 600 - 85800 + 86400 = 1200
  // seconds, and NowMinute runs on to 1430 + 20 = 1450 instead of starting again at 10.
  clock_.Advance(c.nowAt - c.startedAt + (c.nowAt < c.startedAt ? 86400 : 0));
  Session().LogonMinute = static_cast<std::int16_t>(c.logonMinute);
  Session().TimeLeftAtEntry = static_cast<std::int16_t>(c.timeLeft);
  Session().TimeAdjust = static_cast<std::int16_t>(c.timeAdjust);
  UpdateStatusLine();
  EXPECT_EQ(Framework().NowMinute, c.nowMinute);
  EXPECT_EQ(Framework().ElapsedMinutes, c.elapsed);
  EXPECT_EQ(Session().MinutesUsed, c.used);
  EXPECT_EQ(Session().MinutesLeft, c.left);
}

// A logon on the day before needs the opposite correction: LoggedOnBeforeMidnight has 10 - 1430 =
// -1420, and a day of 1440 minutes makes that 20 used.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reckoning,
    ::testing::Values(
        ReckonCase{"AcrossMidnight", 23 * 3600 + 50 * 60, 10 * 60, 23 * 60 + 40, 60, 0, 1450, 20,
                   30, 40},
        ReckonCase{"NeverBelowZero", 3600, 3600 + 26 * 60 + 30, 50, 30, 5, 86, 26, 36, 0},
        ReckonCase{"StartedJustBeforeMidnight", 23 * 3600 + 58 * 60, 60, 23 * 60 + 58, 5, 0, 1441,
                   3, 3, 2},
        ReckonCase{"LoggedOnBeforeMidnight", 5 * 60, 10 * 60, 23 * 60 + 50, 60, 0, 10, 5, 20, 55},
        ReckonCase{"SysopGaveTime", 3600, 3600 + 60, 60, 30, -10, 61, 1, 1, 39}),
    test::CaseName());

// Besides the texts, the draw must leave the cursor, the scroll window and the current attribute
// as the door's own output expects them; otherwise the next text would land on the status rows or
// in their colours.
TEST_F(StatusLineTest, DrawsBothRows) {
  Session().ErrorCorrected = 1;
  UpdateStatusLine();
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(24),
            "1 (14400E) Jo Caller   Aphorium Version 6.02 Release                    7 21:00 ");
  EXPECT_EQ(screen.RowText(25),
            "G (12-01-26)  Sec(0)=100  Times On=12  Up:Dn=3:7           HOME=Help   45 21:07 ");
  // The node number's two columns have a colour of their own; the rest of the row starts at column
  // 3.
  EXPECT_EQ(screen.Cell(24, 1).attribute, 0x4E);
  EXPECT_EQ(screen.Cell(24, 2).attribute, 0x4E);
  EXPECT_EQ(screen.Cell(24, 3).attribute, 0x70);
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 9);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.Attribute(), 7);
}

// The E after the speed needs both ErrorCorrected and a remote caller. A node of two digits fills
// both node columns, so the bracket follows without a blank.
TEST_F(StatusLineTest, LocalSessionShowsNoErrorCorrection) {
  Session().ConnectSpeed = "LOCAL";
  Session().LocalMode = 1;
  Session().ErrorCorrected = 1;
  Session().NodeNumber = 12;
  Session().AnsiDetected = 0;
  UpdateStatusLine();
  EXPECT_EQ(At(24, 1, 20), "12(LOCAL) Jo Caller ");
  EXPECT_EQ(At(25, 1, 1), "A");
}

TEST_F(StatusLineTest, LongNamePushesTheTitleRight) {
  Session().UserName = std::string(30, 'n');
  UpdateStatusLine();
  // The name ends in column 40; two blank columns, then the title.
  EXPECT_EQ(At(24, 40, 5), "n  Ap");
}

// The name may run up to column 70, because the minutes start at 71: eight columns for the speed
// and its blank plus 60 of the name fill columns 3 to 70. The excess is cut, and must not wrap
// into row 25 or scroll row 23.
TEST_F(StatusLineTest, ANameTooLongForItsFieldStopsShortOfTheMinutes) {
  Session().UserName = std::string(100, 'n');
  UpdateStatusLine();
  EXPECT_EQ(At(24, 3, 68), "(14400) " + std::string(60, 'n'));
  EXPECT_EQ(At(24, 71, 10), "  7 21:00 ");
  EXPECT_EQ(At(25, 1, 3), "G (");
  EXPECT_EQ(TheLocalScreen().RowText(23), std::string(80, ' '));
}

// From column 43 there are 28 columns before the minutes, so the 29 visible characters of title
// and version lose their last letter.
TEST_F(StatusLineTest, ATitlePushedRightStopsShortOfTheMinutes) {
  Session().UserName = std::string(30, 'n');
  UpdateStatusLine();
  EXPECT_EQ(At(24, 43, 28), "Aphorium Version 6.02 Releas");
  EXPECT_EQ(At(24, 71, 3), "  7");
}

struct TimesOnCase {
  const char* name;
  std::int16_t timesOn;
  const char* shown;
};

// The expected texts run on into the next label, so they fix the padding as well as the digits:
// three blanks follow 7 and -3, two follow the longer numbers.
class TimesOnForms : public StatusLineTest, public ::testing::WithParamInterface<TimesOnCase> {};

TEST_P(TimesOnForms, FollowTheEqualsSign) {
  Session().TimesOn = GetParam().timesOn;
  UpdateStatusLine();
  const std::string shown = GetParam().shown;
  // Nine is the length of the label "Times On=", which begins in column 27.
  EXPECT_EQ(At(25, 27, 9 + shown.size()), "Times On=" + shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimesOnForms,
                         ::testing::Values(TimesOnCase{"SingleDigit", 7, " 7   Up:Dn="},
                                           TimesOnCase{"TwoDigits", 42, "42  Up:Dn="},
                                           TimesOnCase{"ThreeDigits", 123, "123  Up:Dn="},
                                           TimesOnCase{"Thousands", 1500, "1,500  Up:Dn="},
                                           TimesOnCase{"TenThousand", 10000, "10,000  Up:Dn="},
                                           TimesOnCase{"Negative", -3, "-3   Up:Dn="}),
                         test::CaseName());

// A number wider than three columns is written whole behind a percent sign. %1267 takes columns 71
// to 75, and the clock that starts at 75 then covers its last digit.
TEST_F(StatusLineTest, ThreeColumnFieldsOverflowWithPercent) {
  Session().LogonMinute = 0;
  Session().TimeLeftAtEntry = 1500;
  UpdateStatusLine();
  // 1267 and 1500 run on into the clock fields, which are written after them.
  EXPECT_EQ(At(24, 71, 9), "%12621:00");
  EXPECT_EQ(At(25, 71, 9), "%15021:07");
}

// Column 74 lies between the minutes and the clock. The flag's attribute is the row's 0x70 with
// the top bit, the blink bit of text mode, set; the column after it must not blink.
TEST_F(StatusLineTest, SysopFlagBlinksOnlyForPcBoard) {
  Session().SysopNextFlag = "X";
  UpdateStatusLine();
  EXPECT_EQ(At(24, 74, 1), " ");
  Session().DropFileKind = DropFileKind::PcBoardSys;
  UpdateStatusLine();
  EXPECT_EQ(At(24, 74, 1), "X");
  EXPECT_EQ(TheLocalScreen().Cell(24, 74).attribute, 0xF0);
  EXPECT_EQ(TheLocalScreen().Cell(24, 75).attribute, 0x70);
}

// Supervision of the time limit depends on MinutesLeft, so switching the display off must not stop
// the count.
TEST_F(StatusLineTest, DisplayOffOnlyReckons) {
  Session().LocalDisplayOn = 0;
  UpdateStatusLine();
  EXPECT_EQ(Session().MinutesLeft, 45);
  EXPECT_EQ(TheLocalScreen().RowText(25), std::string(80, ' '));
}

// The codes 0x18 to 0x1B are the up, down, right and left arrows of code page 437. Toggling twice
// must also leave the cursor where the door had it.
TEST_F(StatusLineTest, HomeTwiceShowsTheLegendAndThenTheStatus) {
  ToggleKeyHelp();
  EXPECT_EQ(Framework().StatusHelpShown, 1);
  const LocalScreen& screen = TheLocalScreen();
  EXPECT_EQ(screen.RowText(24),
            "1  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = Subtract "
            "Level  ");
  EXPECT_EQ(screen.RowText(25),
            "  F3=Print[N]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat ");
  ToggleKeyHelp();
  EXPECT_EQ(Framework().StatusHelpShown, 0);
  EXPECT_EQ(At(24, 3, 8), "(14400) ");
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 9);
}

// UsersSys gets the ALT-key legend in place of the plain one. The switches on row 25 are read from
// the session, where -1 means on, so the printer and the alarm show Y and the page bell N.
TEST_F(StatusLineTest, PcBoardLegendNamesTheAltKeys) {
  Session().DropFileKind = DropFileKind::UsersSys;
  Session().PrinterOn = -1;
  Session().CallerAlarm = -1;
  ToggleKeyHelp();
  EXPECT_EQ(TheLocalScreen().RowText(24),
            "1 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   \x1b = "
            "Level- ");
  EXPECT_EQ(At(25, 11, 3), "[Y]");
  EXPECT_EQ(At(25, 23, 3), "[N]");
  EXPECT_EQ(At(25, 46, 3), "[Y]");
}

// An ordinary refresh clears the flag as well as the rows. If the flag stayed at 1, the next press
// of HOME would take the legend away instead of showing it.
TEST_F(StatusLineTest, RefreshTakesTheLegendAway) {
  ToggleKeyHelp();
  UpdateStatusLine();
  EXPECT_EQ(Framework().StatusHelpShown, 0);
  EXPECT_EQ(At(25, 60, 9), "HOME=Help");
  EXPECT_EQ(At(25, 1, 3), "G (");
}

// The flag follows the key even when nothing can be drawn.
TEST_F(StatusLineTest, LegendWithTheDisplayOffOnlyFlips) {
  Session().LocalDisplayOn = 0;
  ToggleKeyHelp();
  EXPECT_EQ(Framework().StatusHelpShown, 1);
  EXPECT_EQ(TheLocalScreen().RowText(25), std::string(80, ' '));
}

// The status rows' codes and then their attributes, both rows in turn.
std::string StatusCells() {
  // Attributes are compared as well as codes, so a difference in colour alone is noticed.
  const LocalScreen& screen = TheLocalScreen();
  std::string codes, attributes;
  for (int row : {24, 25}) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      codes += static_cast<char>(screen.Cell(row, column).code);
      attributes += static_cast<char>(screen.Cell(row, column).attribute);
    }
  }
  return codes + attributes;
}

struct RedrawCase {
  const char* name;
  // These are plain function pointers, so a lambda in the case list cannot capture; it reaches the
  // state through Session() and Framework(), and the clock through its parameter.
  void (*before)();  // the state of the first redraw, when not the fixture's
  void (*between)(test::FakeClock& clock);
  bool showsAChange;
};

class RedrawAfterAChange : public StatusLineTest,
                           public ::testing::WithParamInterface<RedrawCase> {};

// Whatever changed between two redraws, the second must leave the same cells as a draw from
// nothing.
TEST_P(RedrawAfterAChange, ShowsWhatAFreshDrawOverBlanksShows) {
  if (GetParam().before) GetParam().before();
  RedrawStatusLine();
  const std::string first = StatusCells();
  GetParam().between(clock_);
  RedrawStatusLine();
  const std::string redrawn = StatusCells();
  EXPECT_EQ(Framework().StatusHelpShown, 0);
  // Without the blanking, cells left stale by the redraw could survive the full draw too, and the
  // comparison would pass.
  BlankStatusRows();
  UpdateStatusLine();
  EXPECT_EQ(redrawn, StatusCells());
  // Keeps a case honest: if its change never reached the rows, the comparison above would hold
  // without testing anything.
  EXPECT_EQ(redrawn != first, GetParam().showsAChange);
}

// The flag shows only with this drop file, so the SysopNextFlag case needs it before the first
// redraw.
void PcBoardCaller() {
  Session().DropFileKind = DropFileKind::PcBoardSys;
  Session().SysopNextFlag = "N";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedrawAfterAChange,
    ::testing::Values(
        RedrawCase{"NothingChanged", nullptr, [](test::FakeClock&) {}, false},
        RedrawCase{"Node", nullptr, [](test::FakeClock&) { Session().NodeNumber = 12; }, true},
        RedrawCase{"ConnectSpeed", nullptr,
                   [](test::FakeClock&) { Session().ConnectSpeed = "2400"; }, true},
        RedrawCase{"ErrorCorrected", nullptr,
                   [](test::FakeClock&) { Session().ErrorCorrected = 1; }, true},
        RedrawCase{"GoneLocal", [] { Session().ErrorCorrected = 1; },
                   [](test::FakeClock&) { Session().LocalMode = 1; }, true},
        RedrawCase{"UserName", nullptr,
                   [](test::FakeClock&) { Session().UserName = "Al Other Caller"; }, true},
        RedrawCase{"DoorTitle", nullptr, [](test::FakeClock&) { Framework().DoorTitle = "Pithos"; },
                   true},
        RedrawCase{"DoorVersion", nullptr,
                   [](test::FakeClock&) { Framework().DoorVersion = " 6.03"; }, true},
        RedrawCase{"MinutesUsed", nullptr, [](test::FakeClock&) { Session().LogonMinute -= 5; },
                   true},
        RedrawCase{"PcBoardCaller", nullptr, [](test::FakeClock&) { PcBoardCaller(); }, true},
        RedrawCase{"SysopNextFlag", PcBoardCaller,
                   [](test::FakeClock&) { Session().SysopNextFlag = "X"; }, true},
        RedrawCase{"LogonTime", nullptr, [](test::FakeClock&) { Session().LogonTime = "20:59"; },
                   true},
        RedrawCase{"Ansi", nullptr, [](test::FakeClock&) { Session().AnsiDetected = 0; }, true},
        RedrawCase{"LastCallDate", nullptr,
                   [](test::FakeClock&) { Session().LastCallDate = "11-30-26"; }, true},
        RedrawCase{"SecurityLevel", nullptr, [](test::FakeClock&) { Session().SecurityLevel = 20; },
                   true},
        RedrawCase{"TimesOn", nullptr, [](test::FakeClock&) { Session().TimesOn = 13; }, true},
        RedrawCase{"Uploads", nullptr, [](test::FakeClock&) { Session().Uploads = 4; }, true},
        RedrawCase{"Downloads", nullptr, [](test::FakeClock&) { Session().Downloads = 8; }, true},
        RedrawCase{"MinutesLeft", nullptr, [](test::FakeClock&) { Session().TimeAdjust = 5; },
                   true},
        // A minute on, with the caller's minutes held where they were.
        RedrawCase{"ClockMinute", nullptr,
                   [](test::FakeClock& clock) {
                     // Used minutes are now less logon, so both grow by one and cancel; for
                     // minutes left, one more elapsed is offset by one less in TimeAdjust. Only
                     // the clock on row 25 differs.
                     clock.Advance(60);
                     Session().LogonMinute += 1;
                     Session().TimeAdjust -= 1;
                   },
                   true},
        RedrawCase{"KeyHelpShown", nullptr, [](test::FakeClock&) { ToggleKeyHelp(); }, false},
        RedrawCase{"RowsOverwritten", nullptr,
                   [](test::FakeClock&) {
                     // No session value changes here, so a redraw that compared only values with
                     // those last drawn would leave the x's standing.
                     for (int row : {24, 25}) {
                       TheLocalScreen().WriteCells(row, 1, std::string(80, 'x'), 0x1F);
                     }
                   },
                   false},
        RedrawCase{"ChangedWithTheDisplayOff", nullptr,
                   [](test::FakeClock&) {
                     // The redraw with the display off must not count the new name as drawn, or
                     // the next one would leave the old name on the screen.
                     Session().LocalDisplayOn = 0;
                     Session().UserName = "Al Other Caller";
                     RedrawStatusLine();
                     Session().LocalDisplayOn = -1;
                   },
                   true}),
    test::CaseName());

// The rows keep what was there, neither redrawn nor cleared, while the minutes fall from 45 to 45
// - 5 = 40.
TEST_F(StatusLineTest, RedrawWithTheDisplayOffOnlyReckons) {
  TheLocalScreen().WriteCells(25, 1, "kept", 0x1F);
  Session().LocalDisplayOn = 0;
  Session().TimeAdjust = 5;
  RedrawStatusLine();
  EXPECT_EQ(Session().MinutesLeft, 40);
  EXPECT_EQ(At(25, 1, 5), "kept ");
  EXPECT_EQ(TheLocalScreen().RowText(24), std::string(80, ' '));
}

}  // namespace
}  // namespace aph

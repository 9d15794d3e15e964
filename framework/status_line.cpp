/*
 * Reckons the caller's minutes and draws them, with the other session fields, on the bottom two
 * rows of the local screen. An update takes one clock reading, brings the time counters up to date
 * from it and only then gathers the fields, because two of the drawn fields are those counters. An
 * ordinary update draws over what the rows hold, while a blanked redraw may replay cells saved
 * from its last drawing. StatusHelpShown decides whether the rows belong to the fields or to the
 * key legend, and an update with the display on takes the legend down.
 */
#include "framework/status_line.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/print_forms.h"
#include "common/time_forms.h"
#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "framework/big_text.h"
#include "framework/error_trap.h"
#include "framework/framework_state.h"
#include "platform/clock.h"
#include "terminal/local_screen.h"

namespace aph {
namespace {

constexpr int kUpdateLocation = 4447;
constexpr int kToggleLocation = 4448;

constexpr int kStatusRow = 24;
constexpr int kSecondRow = 25;
constexpr int kSessionRows = 23;
constexpr unsigned char kBarAttribute = 0x70;   // black on light grey
constexpr unsigned char kNodeAttribute = 0x4E;  // yellow on red

// Minutes used and minutes left both start here, one above the other; name and title on row 24
// must end at column 70.
constexpr int kMinutesColumn = 71;

// Code page 437 shows these control codes as arrows. They are char, so adding one to a string
// appends the character and not its number.
constexpr char kArrowUp = 24, kArrowDown = 25, kArrowRight = 26, kArrowLeft = 27;

// A status field, cut at column `last`: a long name or title must not wrap
// into the next row, scroll the sysop's screen or run over the fields to its
// right.
void Put(int row, int column, std::string_view text, unsigned char attribute = kBarAttribute,
         int last = LocalScreen::kColumns) {
  // A start beyond `last` gives room 0 and so no text: column 85 with last 70 makes -14, which as
  // a size_t would otherwise let the whole text through.
  const int room = std::max(last - column + 1, 0);
  TheLocalScreen().WriteCells(row, column, text.substr(0, std::min<size_t>(text.size(), room)),
                              attribute);
}

// What the status rows are drawn from, gathered without formatting any of it.
struct RowFields {
  std::int16_t node = 0;
  std::string connectSpeed;
  bool errorCorrected = false;
  std::string userName;
  std::string doorTitle;
  std::string doorVersion;
  std::int16_t minutesUsed = 0;
  bool pcBoard = false;
  std::string sysopNextFlag;
  std::string logonTime;
  bool ansi = false;
  std::string lastCallDate;
  std::int32_t securityLevel = 0;
  std::int16_t timesOn = 0;
  std::int16_t uploads = 0;
  std::int16_t downloads = 0;
  std::int16_t minutesLeft = 0;
  int minuteOfDay = 0;
};

// `kept` becomes `now`; true when it was not already.
template <class Field, class Value>
inline bool Take(Field& kept, const Value& now) {
  if (kept == now) return false;
  kept = now;
  return true;
}

// Brings `fields` up to the session's and the framework's, copying only what
// changed; true when any of them did.
bool Refresh(RowFields& fields, int minuteOfDay) {
  const FrameworkState& state = Framework();
  const SessionInfo& session = Session();
  // `|=` evaluates every Take even after a change is found; a short-circuiting `||` would leave
  // the later fields stale.
  bool changed = Take(fields.node, session.NodeNumber);
  changed |= Take(fields.connectSpeed, session.ConnectSpeed);
  changed |= Take(fields.errorCorrected, session.IsRemote() && session.ErrorCorrected != 0);
  changed |= Take(fields.userName, session.UserName);
  changed |= Take(fields.doorTitle, state.DoorTitle);
  changed |= Take(fields.doorVersion, state.DoorVersion);
  changed |= Take(fields.minutesUsed, session.MinutesUsed);
  changed |= Take(fields.pcBoard, IsPcBoardFamily(session.DropFileKind));
  changed |= Take(fields.sysopNextFlag, session.SysopNextFlag);
  changed |= Take(fields.logonTime, session.LogonTime);
  changed |= Take(fields.ansi, session.AnsiDetected == -1);
  changed |= Take(fields.lastCallDate, session.LastCallDate);
  changed |= Take(fields.securityLevel, session.SecurityLevel);
  changed |= Take(fields.timesOn, session.TimesOn);
  changed |= Take(fields.uploads, session.Uploads);
  changed |= Take(fields.downloads, session.Downloads);
  changed |= Take(fields.minutesLeft, session.MinutesLeft);
  // The minute is a field too, so saved cells are replayed only within the minute they were drawn
  // in.
  changed |= Take(fields.minuteOfDay, minuteOfDay);
  return changed;
}

// A one-digit node is padded to two cells, so it covers columns 1 and 2 up to the bracket at
// column 3.
std::string NodeText(int node) { return std::to_string(node) + (node < 10 ? " " : ""); }

std::string MinutesText(int minutes) { return UsingForm("###", minutes); }

// The mask grows with the number, so that 57 takes "##" and 1200 takes "#,###"; anything below 10,
// negatives included, goes to PrintedNumber.
std::string TimesOnText(int timesOn) {
  if (timesOn > 9999) return UsingForm("##,###", timesOn);
  if (timesOn >= 1000) return UsingForm("#,###", timesOn);
  if (timesOn >= 100) return UsingForm("###", timesOn);
  if (timesOn >= 10) return UsingForm("##", timesOn);
  return PrintedNumber(timesOn);
}

// A clock reading's time as the status rows show it, by its minute of the day.
std::string MinuteText(int minute) {
  ClockReading at;
  at.secondsSinceMidnight = minute * 60.0;
  return ShortTimeText(at);
}

// Rounds down for negatives too: -3 gives -2, where plain division would give -1. The argument is
// negative when a title is longer than 79.
int FloorHalf(int n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); }

// Carries the count over midnight: a start at minute 1430 and a clock at 10 give 1450, so 20
// minutes have elapsed. NowMinute can therefore exceed 1439.
void ReckonTime(int minuteOfDay) {
  FrameworkState& state = Framework();
  SessionInfo& session = Session();
  int nowMinute = minuteOfDay;
  if (nowMinute < state.SessionStartMinute) nowMinute += 1440;
  state.NowMinute = FitField<std::int16_t>(nowMinute);
  state.ElapsedMinutes = FitField<std::int16_t>(nowMinute - state.SessionStartMinute);
  session.MinutesUsed = FitField<std::int16_t>(MinutesFrom(session.LogonMinute, nowMinute));
  // A positive TimeAdjust takes time away. With 60 minutes at entry, no adjustment, 20 elapsed and
  // 5 extra, 35 are left; the stored value never drops below 0.
  const int left =
      session.TimeLeftAtEntry - session.TimeAdjust - state.ElapsedMinutes - session.ExtraTimeUsed;
  session.MinutesLeft = FitField<std::int16_t>(left < 1 ? 0 : left);
}

void DrawStatusRows(const RowFields& fields) {
  Put(kStatusRow, 1, NodeText(fields.node), kNodeAttribute);
  const std::string who =
      "(" + fields.connectSpeed + (fields.errorCorrected ? "E" : "") + ") " + fields.userName;
  // The name and the title stop short of the minutes, however long they are.
  const int beforeMinutes = kMinutesColumn - 1;
  Put(kStatusRow, 3, who, kBarAttribute, beforeMinutes);
  const std::string title = fields.doorTitle + fields.doorVersion;
  const int afterName = 3 + static_cast<int>(who.size());
  // A 20-character title is centred at column 29. If the name part is 30 long, the first column
  // after it is 33, so the title moves to 35 and leaves two blanks between.
  int titleColumn = FloorHalf(79 - static_cast<int>(title.size()));
  if (afterName > titleColumn) titleColumn = afterName + 2;
  Put(kStatusRow, titleColumn, title, kBarAttribute, beforeMinutes);
  Put(kStatusRow, kMinutesColumn, MinutesText(fields.minutesUsed));
  if (fields.pcBoard) {
    Put(kStatusRow, 74, fields.sysopNextFlag, static_cast<unsigned char>(MakeAttribute(16, 7)));
  }
  Put(kStatusRow, 75, fields.logonTime);

  Put(kSecondRow, 1, fields.ansi ? "G" : "A");
  // With an eight-character date, the brackets and two trailing blanks fill columns 3 to 14, right
  // up to the next field.
  Put(kSecondRow, 3, "(" + fields.lastCallDate + ")  ");
  Put(kSecondRow, 15, "Sec(0)=" + std::to_string(fields.securityLevel));
  Put(kSecondRow, 27,
      "Times On=" + TimesOnText(fields.timesOn) + "  Up:Dn=" + std::to_string(fields.uploads) +
          ":" + std::to_string(fields.downloads));
  // Drawn after the counts, so it stays readable if they run past column 59.
  Put(kSecondRow, 60, "HOME=Help");
  Put(kSecondRow, kMinutesColumn, MinutesText(fields.minutesLeft));
  Put(kSecondRow, 75, MinuteText(fields.minuteOfDay));
}

// Cells of one row in one attribute, from `column` rightwards.
struct CellRun {
  int row;
  int column;
  std::string codes;
  unsigned char attribute;
};

std::vector<CellRun> StatusRuns(const LocalScreen& screen) {
  std::vector<CellRun> runs;
  for (int row : {kStatusRow, kSecondRow}) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      const ScreenCell& cell = screen.Cell(row, column);
      // Each row starts its own run, as a run is written back to a single row. Testing the column
      // first also keeps back() from being called on an empty vector.
      if (column == 1 || cell.attribute != runs.back().attribute) {
        runs.push_back({row, column, "", cell.attribute});
      }
      runs.back().codes += static_cast<char>(cell.code);
    }
  }
  return runs;
}

// Blanks the rows and draws them. Between clear screens their fields rarely
// change, and then the cells the last draw left are put back instead: they
// cover both rows, so nothing the rows held before shows through.
void RedrawStatusRows(int minuteOfDay) {
  static RowFields fields;
  static std::vector<CellRun> drawn;  // what drawing `fields` over blanks left
  LocalScreen& screen = TheLocalScreen();
  // Refresh must come first, so that `fields` is current even when `drawn` is empty. The empty
  // test covers the first call and a draw that failed after Refresh had already taken the new
  // values, when no change would be seen.
  if (Refresh(fields, minuteOfDay) || drawn.empty()) {
    drawn.clear();  // a draw cut short leaves nothing to put back
    BlankStatusRows();
    DrawStatusRows(fields);
    drawn = StatusRuns(screen);
    return;
  }
  for (const CellRun& run : drawn) screen.WriteCells(run.row, run.column, run.codes, run.attribute);
}

enum class Rows { AsTheyAre, Blanked };

void UpdateSteps(Rows rows) {
  FrameworkState& state = Framework();
  LocalScreen& screen = TheLocalScreen();
  const int minuteOfDay = MinuteOfDay(TheClock().Now());
  ReckonTime(minuteOfDay);
  if (Session().LocalDisplayOn == -1) {
    // The legend's text would show between the fields, so leaving it forces a blanked redraw.
    if (state.StatusHelpShown != 0) {
      state.StatusHelpShown = 0;
      rows = Rows::Blanked;
    }
    if (rows == Rows::Blanked) {
      RedrawStatusRows(minuteOfDay);
    } else {
      // A fresh set is filled here, which leaves the saved fields and cells of RedrawStatusRows
      // matching each other.
      RowFields fields;
      Refresh(fields, minuteOfDay);
      DrawStatusRows(fields);
    }
    screen.Locate(state.CursorRow, state.CursorCol);
  }
  // Keeps scrolling within rows 1 to 23, off the status rows; done with the display off as well.
  screen.SetWindow(1, kSessionRows);
  screen.SetColour(7, 0);
}

std::string KeyLegend() {
  using std::string;
  if (IsPcBoardFamily(Session().DropFileKind)) {
    return string("ALT-N = NEXT   ALT-X = DOS    ") + kArrowUp + " = Time+   " + kArrowDown +
           " = Time-   " + kArrowRight + " = Level+   " + kArrowLeft + " = Level-";
  }
  return string(" ") + kArrowUp + " = Add Time     " + kArrowDown + " = Subtract Time     " +
         kArrowRight + " = Add Level     " + kArrowLeft + " = Subtract Level ";
}

std::string_view YesNo(std::int16_t flag) { return flag == -1 ? "Y" : "N"; }

void ToggleSteps() {
  FrameworkState& state = Framework();
  const SessionInfo& session = Session();
  LocalScreen& screen = TheLocalScreen();
  // The flag changes even with the display off; only the drawing is skipped.
  if (state.StatusHelpShown == 0) {
    state.StatusHelpShown = 1;
    if (session.LocalDisplayOn != -1) return;
    BlankStatusRows();
    Put(kStatusRow, 1, NodeText(session.NodeNumber), kNodeAttribute);
    Put(kStatusRow, 3, KeyLegend());
    Put(kSecondRow, 1,
        "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
    // Columns 12, 24 and 47 are the blanks between the brackets of F3, F4 and F7 in the text
    // above; they must move with it.
    Put(kSecondRow, 12, YesNo(session.PrinterOn));
    Put(kSecondRow, 24, YesNo(session.PageBell));
    Put(kSecondRow, 47, YesNo(session.CallerAlarm));
    screen.SetWindow(1, kSessionRows);
    screen.SetColour(7, 0);
    // The tracked row is pulled up into the window before the cursor is placed.
    if (state.CursorRow > kSessionRows) state.CursorRow = kSessionRows;
  } else if (state.StatusHelpShown == 1) {
    state.StatusHelpShown = 0;
    if (session.LocalDisplayOn != -1) return;
    BlankStatusRows();
    screen.SetWindow(1, kSessionRows);
  } else {
    return;
  }
  screen.Locate(state.CursorRow, state.CursorCol);
  screen.ShowCursor(true);
  // Only when the legend goes away: an update after it came up would remove it at once. The rows
  // are already blank here, so drawing over them is enough.
  if (state.StatusHelpShown == 0) UpdateSteps(Rows::AsTheyAre);
}

}  // namespace

void BlankStatusRows() {
  static const std::string blanks(LocalScreen::kColumns, ' ');
  for (int row : {kStatusRow, kSecondRow}) Put(row, 1, blanks);
}

void UpdateStatusLine() {
  WithReportTrap(kUpdateLocation, [] { UpdateSteps(Rows::AsTheyAre); });
}

void RedrawStatusLine() {
  WithReportTrap(kUpdateLocation, [] { UpdateSteps(Rows::Blanked); });
}

void ToggleKeyHelp() {
  WithReportTrap(kToggleLocation, [] { ToggleSteps(); });
}

}  // namespace aph

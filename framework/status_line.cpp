#include "framework/status_line.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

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

constexpr int kMinutesColumn = 71;

constexpr char kArrowUp = 24, kArrowDown = 25, kArrowRight = 26, kArrowLeft = 27;

// A status field, cut at column `last`: a long name or title must not wrap
// into the next row, scroll the sysop's screen or run over the fields to its
// right.
void Put(int row, int column, std::string_view text, unsigned char attribute = kBarAttribute,
         int last = LocalScreen::kColumns) {
  const int room = std::max(last - column + 1, 0);
  TheLocalScreen().WriteCells(row, column, text.substr(0, std::min<size_t>(text.size(), room)),
                              attribute);
}

// The rows are drawn again at every clear screen, but their numbers change by
// the minute at most: each is formatted only when it has changed.
class Formatted {
 public:
  explicit Formatted(std::string (*form)(int)) : form_(form) {}
  const std::string& Of(int value) {
    if (!text_ || value != value_) {
      text_ = form_(value);
      value_ = value;
    }
    return *text_;
  }

 private:
  std::string (*form_)(int);
  int value_ = 0;
  std::optional<std::string> text_;
};

std::string NodeText() {
  const int node = Session().NodeNumber;
  return std::to_string(node) + (node < 10 ? " " : "");
}

std::string MinutesText(int minutes) { return UsingForm("###", minutes); }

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

int FloorHalf(int n) { return n >= 0 ? n / 2 : -((-n + 1) / 2); }

void ReckonTime(const ClockReading& now) {
  FrameworkState& state = Framework();
  SessionInfo& session = Session();
  int nowMinute = MinuteOfDay(now);
  if (nowMinute < state.SessionStartMinute) nowMinute += 1440;
  state.NowMinute = FitField<std::int16_t>(nowMinute);
  state.ElapsedMinutes = FitField<std::int16_t>(nowMinute - state.SessionStartMinute);
  session.MinutesUsed = FitField<std::int16_t>(MinutesFrom(session.LogonMinute, nowMinute));
  const int left =
      session.TimeLeftAtEntry - session.TimeAdjust - state.ElapsedMinutes - session.ExtraTimeUsed;
  session.MinutesLeft = FitField<std::int16_t>(left < 1 ? 0 : left);
}

void DrawStatusRows(const ClockReading& now) {
  const FrameworkState& state = Framework();
  const SessionInfo& session = Session();

  Put(kStatusRow, 1, NodeText(), kNodeAttribute);
  const std::string who = "(" + session.ConnectSpeed +
                          (session.IsRemote() && session.ErrorCorrected != 0 ? "E" : "") + ") " +
                          session.UserName;
  // The name and the title stop short of the minutes, however long they are.
  const int beforeMinutes = kMinutesColumn - 1;
  Put(kStatusRow, 3, who, kBarAttribute, beforeMinutes);
  const std::string title = state.DoorTitle + state.DoorVersion;
  const int afterName = 3 + static_cast<int>(who.size());
  int titleColumn = FloorHalf(79 - static_cast<int>(title.size()));
  if (afterName > titleColumn) titleColumn = afterName + 2;
  Put(kStatusRow, titleColumn, title, kBarAttribute, beforeMinutes);
  static Formatted used(MinutesText), timesOn(TimesOnText), left(MinutesText), time(MinuteText);
  Put(kStatusRow, kMinutesColumn, used.Of(session.MinutesUsed));
  if (IsPcBoardFamily(session.DropFileKind)) {
    Put(kStatusRow, 74, session.SysopNextFlag, static_cast<unsigned char>(MakeAttribute(16, 7)));
  }
  Put(kStatusRow, 75, session.LogonTime);

  Put(kSecondRow, 1, session.AnsiDetected == -1 ? "G" : "A");
  Put(kSecondRow, 3, "(" + session.LastCallDate + ")  ");
  Put(kSecondRow, 15, "Sec(0)=" + std::to_string(session.SecurityLevel));
  Put(kSecondRow, 27,
      "Times On=" + timesOn.Of(session.TimesOn) + "  Up:Dn=" + std::to_string(session.Uploads) +
          ":" + std::to_string(session.Downloads));
  Put(kSecondRow, 60, "HOME=Help");
  Put(kSecondRow, kMinutesColumn, left.Of(session.MinutesLeft));
  Put(kSecondRow, 75, time.Of(MinuteOfDay(now)));
}

void UpdateSteps() {
  FrameworkState& state = Framework();
  LocalScreen& screen = TheLocalScreen();
  const ClockReading now = TheClock().Now();
  ReckonTime(now);
  if (Session().LocalDisplayOn == -1) {
    if (state.StatusHelpShown != 0) {
      state.StatusHelpShown = 0;
      BlankStatusRows();
    }
    DrawStatusRows(now);
    screen.Locate(state.CursorRow, state.CursorCol);
  }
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
  if (state.StatusHelpShown == 0) {
    state.StatusHelpShown = 1;
    if (session.LocalDisplayOn != -1) return;
    BlankStatusRows();
    Put(kStatusRow, 1, NodeText(), kNodeAttribute);
    Put(kStatusRow, 3, KeyLegend());
    Put(kSecondRow, 1,
        "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
    Put(kSecondRow, 12, YesNo(session.PrinterOn));
    Put(kSecondRow, 24, YesNo(session.PageBell));
    Put(kSecondRow, 47, YesNo(session.CallerAlarm));
    screen.SetWindow(1, kSessionRows);
    screen.SetColour(7, 0);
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
  if (state.StatusHelpShown == 0) UpdateSteps();
}

}  // namespace

void BlankStatusRows() {
  static const std::string blanks(LocalScreen::kColumns, ' ');
  for (int row : {kStatusRow, kSecondRow}) Put(row, 1, blanks);
}

void UpdateStatusLine() {
  WithReportTrap(kUpdateLocation, [] { UpdateSteps(); });
}

void ToggleKeyHelp() {
  WithReportTrap(kToggleLocation, [] { ToggleSteps(); });
}

}  // namespace aph

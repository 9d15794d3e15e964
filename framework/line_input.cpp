#include "framework/line_input.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "dropfile/session_info.h"
#include "dropfile/text_to_number.h"
#include "framework/caller_line.h"
#include "framework/check_point.h"
#include "framework/error_trap.h"
#include "framework/framework_state.h"
#include "framework/local_backspace.h"
#include "framework/output.h"
#include "framework/status_line.h"
#include "framework/supervision.h"
#include "platform/clock.h"
#include "platform/input_wait.h"
#include "platform/serial_kit.h"
#include "terminal/local_keyboard.h"
#include "terminal/local_screen.h"

namespace aph {
namespace {

constexpr int kLineInputLocation = 9903;
constexpr int kPressEnterLocation = 9904;
constexpr int kPressEnterOrExitLocation = 9905;

constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kDelete = 127;

// The longest text a DOS string held. A caller who types on without a blank
// or Enter cannot grow a line past it: further characters are dropped.
constexpr size_t kLongestLine = 32767;

// A wait wakes this much after a deadline, so that "more than" holds then.
constexpr double kPastDeadline = 0.01;

// Only plain ASCII is typed into a line: control codes, DEL and codes 128 up
// never reach the text, the screens or a file.
bool Printable(unsigned char c) { return c >= 32 && c < kDelete; }

// A caller whose terminal speaks UTF-8 types code page 437's other glyphs too.
bool CallerTyped(unsigned char c) {
  return Printable(c) || (c >= 128 && TheCallerLine().TypesGlyphs());
}

ClockReading Now() { return TheClock().Now(); }

// Arrow keys move the caller's time and level by these steps.
struct SysopArrow {
  unsigned char scan;
  int timeAdjust;
  int level;
};
constexpr SysopArrow kSysopArrows[] = {
    {scan::kUp, -5, 0}, {scan::kDown, 5, 0}, {scan::kRight, 0, 1}, {scan::kLeft, 0, -1}};

void SysopKey(const LocalKey& key) {
  if (key.code != 0) return;
  if (key.scan == scan::kHome) {
    ToggleKeyHelp();
    return;
  }
  SessionInfo& session = Session();
  for (const SysopArrow& arrow : kSysopArrows) {
    if (arrow.scan != key.scan) continue;
    session.TimeAdjust = FitField<std::int16_t>(session.TimeAdjust + arrow.timeAdjust);
    session.SecurityLevel =
        FitField<std::int32_t>(static_cast<std::int64_t>(session.SecurityLevel) + arrow.level);
    // The minutes left are reckoned now, so a caller who leaves before the
    // next refresh takes them back to the BBS.
    UpdateStatusLine();
  }
}

void Backspace() {
  FrameworkState& state = Framework();
  const SessionInfo& session = Session();
  if (state.LastInput.empty()) return;
  LocalScreen& screen = TheLocalScreen();
  const ScreenPosition at{state.CursorRow, state.CursorCol};
  const ScreenPosition back = OneCellBack(at);
  if (session.LocalDisplayOn == -1) {
    screen.Locate(at.Row, at.Column);
    LocalBackspace();
  }
  TheCallerLine().Send("\b \b");
  state.CursorRow = static_cast<std::int16_t>(back.Row);
  state.CursorCol = static_cast<std::int16_t>(back.Column);
  state.LastInput.pop_back();
  screen.Locate(state.CursorRow, state.CursorCol);
}

void Echo(std::string_view text, const LineOptions& options) {
  Framework().LiteralNext = 1;
  ShowText(text, {.fore = options.echoFore, .back = options.echoBack});
}

// At column 80 the word being typed moves to the next line and the call
// ends, with the text so far. A line without a blank stays in column 80.
bool WrapWord(const LineOptions& options) {
  FrameworkState& state = Framework();
  const std::string& text = state.LastInput;
  const size_t blank = text.rfind(' ');
  if (blank == std::string::npos) return false;
  const std::string partial = text.substr(blank + 1);
  const long wordColumn = static_cast<long>(state.CursorCol) - static_cast<long>(text.size()) +
                          static_cast<long>(blank) + 1;
  state.CursorCol = static_cast<std::int16_t>(std::clamp(wordColumn, 1L, 80L));
  Echo(std::string(partial.size(), ' '), options);
  NewLines(1);
  Echo(partial, options);
  return true;
}

void EndOfInput() {
  FrameworkState& state = Framework();
  if (state.SuppressNewline == 1) {
    state.SuppressNewline = 0;
    return;
  }
  NewLines(1);
}

// The time until the next thing a pass must notice: the keyboard limit, the
// status timer (which moves the time limit), the caller's unfinished key
// sequence or the call's own time-out.
double SecondsToNextDeadline(const ClockReading& activityMark, const ClockReading& callStart,
                             std::int64_t timeout) {
  double wait = Framework().KeyboardTimeout - SecondsSince(activityMark);
  wait = std::min(wait, SecondsToStatusTimer());
  wait = std::min(wait, TheCallerLine().SecondsToGiveUpKey());
  if (timeout != 0) wait = std::min(wait, static_cast<double>(timeout) - SecondsSince(callStart));
  return std::max(wait, 0.0) + kPastDeadline;
}

void LineInputSteps(const LineOptions& options) {
  FrameworkState& state = Framework();
  const SessionInfo& session = Session();
  SerialKit& line = TheSerialKit();
  std::deque<LocalKey>& keys = TheKeyboard().Buffer();
  const std::int64_t timeout = std::llabs(options.timeoutSeconds);

  state.LastInput.clear();
  ClockReading activityMark = Now();
  const ClockReading callStart = activityMark;
  unsigned takeovers = state.SysopTakeovers;
  for (;;) {
    CheckPoint();
    if (state.SysopTakeovers != takeovers) {
      takeovers = state.SysopTakeovers;
      activityMark = Now();
    }
    if (session.IsRemote() && line.CarrierLost()) CarrierLostExit();
    Supervise(activityMark);

    const std::optional<unsigned char> key = TheCallerLine().TakeKey();
    const unsigned char remote = key.value_or(0);
    bool took = key.has_value();
    std::optional<LocalKey> local;
    if (!keys.empty()) {
      local = keys.front();
      keys.pop_front();
      took = true;
    }
    const unsigned char localCode = local ? local->code : 0;

    if (remote == kBackspace || localCode == kBackspace) {
      Backspace();
    } else if (remote == kEnter || localCode == kEnter) {
      EndOfInput();
      return;
    } else if ((CallerTyped(remote) || Printable(localCode)) &&
               (remote < 128 || TheCallerLine().TypesGlyphs()) && localCode < 128 &&
               state.LastInput.size() < kLongestLine) {
      activityMark = Now();
      // The sysop's key wins over the caller's typed in the same pass.
      const char typed = static_cast<char>(Printable(localCode) ? localCode : remote);
      Echo(std::string(1, typed), options);
      state.LastInput += typed;
      if (state.CursorCol >= 80 && WrapWord(options)) return;
      if (options.maxLength > 0 &&
          state.LastInput.size() >= static_cast<size_t>(options.maxLength)) {
        EndOfInput();
        return;
      }
    }

    if (local) {
      activityMark = Now();
      if (localCode == kEscape && state.ChatActive == 1) {
        state.LastInput = std::string(FrameworkState::EscChar);
        return;
      }
      SysopKey(*local);
    }

    if (timeout != 0 && SecondsSince(callStart) > static_cast<double>(timeout)) {
      state.LastInput = "-1";
      return;
    }
    if (!took) WaitForInput(SecondsToNextDeadline(activityMark, callStart, timeout));
  }
}

struct PromptTexts {
  std::string ansiFirst;   // blinking, at row 23
  std::string ansiSecond;  // right behind it, or empty
  int eraseBlanks;
  bool eraseCentred;
  std::string plain;
};

void Prompt(const PromptTexts& texts) {
  FrameworkState& state = Framework();
  NewLines(1);
  const bool ansi = Session().AnsiDetected == -1;
  const std::int16_t row = state.CursorRow;
  const std::int16_t column = state.CursorCol;
  if (ansi) {
    ShowText(texts.ansiFirst, {.fore = 12, .row = 23, .column = 1, .blink = true});
    if (!texts.ansiSecond.empty()) ShowText(texts.ansiSecond, {.fore = 12, .blink = true});
  } else {
    ShowText(texts.plain, {.fore = 15, .lineEnd = true});
  }
  state.SuppressNewline = 1;
  LineInput({.maxLength = 1, .echoFore = 10});
  if (ansi) {
    ShowText(std::string(static_cast<size_t>(texts.eraseBlanks), ' '),
             {.fore = 12, .row = 23, .column = 1, .centre = texts.eraseCentred});
    state.CursorRow = row;
    state.CursorCol = column;
  }
}

}  // namespace

void LineInput(const LineOptions& options) {
  WithBannerTrap(kLineInputLocation, [&] { LineInputSteps(options); });
}

void PressEnter() {
  WithBannerTrap(kPressEnterLocation, [] {
    Prompt({std::string(27, ' ') + "Press <}ENTER}> to Continue", "", 55, false,
            std::string(27, ' ') + "Press <ENTER> to Continue"});
  });
}

void PressEnterOrExit() {
  WithBannerTrap(kPressEnterOrExitLocation, [] {
    Prompt({std::string(20, ' ') + "Press <}ENTER}> to Continue or", "<}E}> to Exit", 65, true,
            std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit"});
  });
}

}  // namespace aph

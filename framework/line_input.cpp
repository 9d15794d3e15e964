#include "framework/line_input.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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

// What is typed into a line, from either keyboard: printable ASCII and the
// letters and symbols of code page 437. Control codes, DEL and 255 (a
// non-breaking blank) never reach the text, the screens or a file.
bool Typable(unsigned char c) { return (c >= 32 && c < kDelete) || (c >= 128 && c < 255); }

bool Typable(std::string_view key) {
  return !key.empty() &&
         std::ranges::all_of(key, [](char c) { return Typable(static_cast<unsigned char>(c)); });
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

// A key of several characters (a stand-in) is typed whole or not at all: it
// never runs past the line's length, nor is its rest left for the next call.
// One character is typed as ever (after a chat's ESC the line is full at once).
bool Fits(std::string_view key, const LineOptions& options) {
  const size_t length = Framework().LastInput.size() + key.size();
  return length <= kLongestLine && (key.size() == 1 || options.maxLength <= 0 ||
                                    length <= static_cast<size_t>(options.maxLength));
}

// Shows and stores a typed key a character at a time; true when the call ends
// with it (a word wrap at column 80, or the length limit).
bool TypeKey(std::string_view key, const LineOptions& options) {
  FrameworkState& state = Framework();
  for (size_t i = 0; i < key.size(); ++i) {
    Echo(key.substr(i, 1), options);
    state.LastInput += key[i];
    if (state.CursorCol >= 80 && WrapWord(options)) {
      // The rest of the key belongs to the word just moved down.
      if (const std::string_view rest = key.substr(i + 1); !rest.empty()) {
        Echo(rest, options);
        state.LastInput += rest;
      }
      return true;
    }
  }
  if (options.maxLength > 0 && state.LastInput.size() >= static_cast<size_t>(options.maxLength)) {
    EndOfInput();
    return true;
  }
  return false;
}

// The time from `now` until the next thing a pass must notice: the keyboard
// limit, the status timer (which moves the time limit), the caller's
// unfinished key sequence or the call's own time-out.
double SecondsToNextDeadline(const ClockReading& activityMark, const ClockReading& callStart,
                             std::int64_t timeout, const ClockReading& now) {
  double wait = Framework().KeyboardTimeout - SecondsBetween(activityMark, now);
  wait = std::min(wait, SecondsToStatusTimer(now));
  wait = std::min(wait, TheCallerLine().SecondsToGiveUpKey());
  if (timeout != 0) {
    wait = std::min(wait, static_cast<double>(timeout) - SecondsBetween(callStart, now));
  }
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
    // One reading serves the pass: without a key nothing runs between it
    // and the wait.
    const ClockReading now = Now();
    if (state.SysopTakeovers != takeovers) {
      takeovers = state.SysopTakeovers;
      activityMark = now;
    }
    if (session.IsRemote() && line.CarrierFoundLost()) CarrierLostExit();
    Supervise(activityMark, now);

    const std::optional<std::string> key = TheCallerLine().TakeKey();
    const std::string remote = key.value_or("");
    bool took = key.has_value();
    std::optional<LocalKey> local;
    if (!keys.empty()) {
      local = keys.front();
      keys.pop_front();
      took = true;
    }
    const unsigned char localCode = local ? local->code : 0;

    if (remote == "\b" || localCode == kBackspace) {
      Backspace();
    } else if (remote == "\r" || localCode == kEnter) {
      EndOfInput();
      return;
    } else {
      // The sysop's key wins over the caller's typed in the same pass.
      const std::string typed = Typable(localCode) ? std::string(1, static_cast<char>(localCode))
                                : Typable(remote)  ? remote
                                                   : std::string();
      if (!typed.empty() && Fits(typed, options)) {
        activityMark = Now();
        if (TypeKey(typed, options)) return;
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
    if (!took) WaitForInput(SecondsToNextDeadline(activityMark, callStart, timeout, now));
  }
}

// Built once, markup found once: a prompt on every page must cost no
// allocation, nor build again what it sent the page before.
struct PromptTexts {
  MarkedText ansiFirst;   // blinking, at row 23
  MarkedText ansiSecond;  // right behind it, or empty
  MarkedText erase;       // the blanks that take the ANSI prompt away
  bool eraseCentred;
  MarkedText plain;
};

void Prompt(const PromptTexts& texts) {
  FrameworkState& state = Framework();
  NewLines(1);
  const bool ansi = Session().AnsiDetected == -1;
  const std::int16_t row = state.CursorRow;
  const std::int16_t column = state.CursorCol;
  if (ansi) {
    ShowText(texts.ansiFirst, {.fore = 12, .row = 23, .column = 1, .blink = true});
    if (!texts.ansiSecond.Text().empty()) ShowText(texts.ansiSecond, {.fore = 12, .blink = true});
  } else {
    ShowText(texts.plain, {.fore = 15, .lineEnd = true});
  }
  state.SuppressNewline = 1;
  LineInput({.maxLength = 1, .echoFore = 10});
  if (ansi) {
    ShowText(texts.erase, {.fore = 12, .row = 23, .column = 1, .centre = texts.eraseCentred});
    state.CursorRow = row;
    state.CursorCol = column;
  }
}

}  // namespace

void LineInput(const LineOptions& options) {
  WithBannerTrap(kLineInputLocation, [&] { LineInputSteps(options); });
}

void PressEnter() {
  static const PromptTexts texts = {
      MarkedText(std::string(27, ' ') + "Press <}ENTER}> to Continue"), MarkedText(""),
      MarkedText(std::string(55, ' ')), false,
      MarkedText(std::string(27, ' ') + "Press <ENTER> to Continue")};
  WithBannerTrap(kPressEnterLocation, [] { Prompt(texts); });
}

void PressEnterOrExit() {
  static const PromptTexts texts = {
      MarkedText(std::string(20, ' ') + "Press <}ENTER}> to Continue or"),
      MarkedText("<}E}> to Exit"), MarkedText(std::string(65, ' ')), true,
      MarkedText(std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit")};
  WithBannerTrap(kPressEnterOrExitLocation, [] { Prompt(texts); });
}

}  // namespace aph

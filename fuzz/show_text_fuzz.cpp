// ShowText on the fakes, a run of calls with any options and markup: what an
// ANSI caller's 24-row terminal shows in the session area is what the
// sysop's screen shows, cell for cell (colours too, for a caller who takes
// them, while nothing blinks), as long as no text reaches column 80, where the
// PC screen wraps at once and a terminal waits; the tracked position stays in
// the session area; a caller without ANSI gets no escape sequence.
#include <cstdint>
#include <string>

#include "dropfile/session_info.h"
#include "framework/framework_state.h"
#include "framework/output.h"
#include "fuzz/fuzz_dir.h"
#include "platform/failure.h"
#include "terminal/local_screen.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial.h"

namespace {

using namespace aph;
using fuzz::Finding;

constexpr int kSessionRows = 23;
constexpr int kCallerRows = 24;
// Markup characters turn up often enough to pair.
constexpr char kLetters[] = "@^|~`{}*ab AZ.";

// Reads the fuzzer's bytes as calls.
struct Calls {
  const std::uint8_t* at;
  const std::uint8_t* end;
  bool More(std::size_t n) const { return static_cast<std::size_t>(end - at) >= n; }
  std::uint8_t Next() { return *at++; }
};

ShowOptions OptionsOf(Calls& calls) {
  const std::uint8_t colours = calls.Next(), place = calls.Next(), flags = calls.Next();
  ShowOptions options{.fore = colours % 20};
  options.back = (colours >> 5) + (flags & 0x80 ? 3 : 0);
  options.row = place % 26;
  options.column = (place >> 2) % 84;
  options.centre = flags & 1;
  options.textCase = static_cast<TextCase>((flags >> 1) % 3);
  options.blink = flags & 8;
  options.bell = flags & 16;
  options.lineEnd = flags & 32;
  return options;
}

std::string TextOf(Calls& calls) {
  std::string text;
  for (std::size_t length = calls.Next() % 100; length > 0 && calls.More(1); --length) {
    const std::uint8_t byte = calls.Next();
    text +=
        byte & 0x80 ? kLetters[byte % (sizeof kLetters - 1)] : static_cast<char>(' ' + byte % 95);
  }
  return text;
}

void Reset(test::FakeSerial& line, std::uint8_t caller) {
  ResetSession();
  ResetFramework();
  TheLocalScreen() = LocalScreen();
  TheLocalScreen().SetWindow(1, kSessionRows);
  SessionInfo& session = Session();
  session.LocalMode = 0;
  session.LocalDisplayOn = -1;
  session.AnsiDetected = caller & 1 ? -1 : 0;
  session.CallerAnsi = caller & 2 ? -1 : 0;
  Framework().CursorRow = 1;
  Framework().CursorCol = 1;
  line.ClearWrites();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static test::FakeClock clock;
  static test::FakeSerial line(true);
  if (size < 1) return 0;
  Reset(line, data[0]);
  const bool ansi = Session().AnsiDetected == -1;
  // Without colour the caller's terminal keeps its own.
  const bool colour = ansi && Session().CallerAnsi == -1;
  LocalScreen caller;
  caller.SetWindow(1, kCallerRows);
  bool blinked = false;
  for (Calls calls{data + 1, data + size}; calls.More(4);) {
    const ShowOptions options = OptionsOf(calls);
    const std::string text = TextOf(calls);
    const int from = options.centre        ? 1
                     : options.column != 0 ? options.column
                                           : Framework().CursorCol;
    if (from + static_cast<int>(text.size()) > LocalScreen::kColumns) break;
    Framework().LiteralNext = static_cast<std::int16_t>(text.size() % 7 == 0 ? 1 : 0);
    line.ClearWrites();
    try {
      ShowText(text, options);
    } catch (const Failure&) {
      if (text.size() <= 80) Finding("a text of 80 characters or fewer refused");
      continue;
    }
    blinked |= options.blink;
    const FrameworkState& state = Framework();
    if (state.CursorRow < 1 || state.CursorRow > kSessionRows || state.CursorCol < 1 ||
        state.CursorCol > LocalScreen::kColumns) {
      Finding("the tracked position left the session area");
    }
    const std::string sent = line.Sent();
    if (!ansi && sent.find('\x1b') != std::string::npos) Finding("an escape to a plain caller");
    if (ansi) caller.AnsiSysWrite(sent);
  }
  if (!ansi) return 0;
  const LocalScreen& local = TheLocalScreen();
  for (int row = 1; row <= kSessionRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      const ScreenCell& shown = caller.Cell(row, column);
      const ScreenCell& mirrored = local.Cell(row, column);
      if (shown.code != mirrored.code) Finding("the two screens show other characters");
      // Blanks are left out: a scroll fills them as each terminal likes.
      if (colour && !blinked && shown.code != ' ' && shown.attribute != mirrored.attribute) {
        Finding("the two screens show other colours");
      }
    }
  }
  return 0;
}

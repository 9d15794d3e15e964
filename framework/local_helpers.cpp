/*
 * Serves waits at the local machine, large lettering, backspacing and a file check. DelaySeconds
 * counts tick edges, while PauseOrKey measures elapsed time and runs check points as it waits;
 * both leave early once an end is signalled. Lettering and backspacing act directly on the local
 * screen and its cursor.
 */
#include "framework/local_helpers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/check_point.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/end_signals.h"
#include "platform/font8x8.h"
#include "platform/input_wait.h"
#include "platform/local_console.h"
#include "platform/local_keyboard.h"
#include "platform/local_screen.h"

namespace aph {
namespace {

constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
constexpr int kCountedTicksPerSecond = 18;
// A sleep lands just past the tick it waits for, never just before it.
constexpr double kPastTick = 1e-6;
constexpr unsigned char kFullBlock = 219;
constexpr size_t kLongestName = 79;

// Finds the next tick edge after the time of day: at 1.00 s about 18.2 ticks have passed, so edge
// 19, at about 1.044 s, is 0.044 s away.
double SecondsToNextTick(const ClockReading& now) {
  const double next =
      (std::floor(now.secondsSinceMidnight * kTicksPerSecond) + 1) / kTicksPerSecond;
  return next - now.secondsSinceMidnight + kPastTick;
}

int LowTickByte(const ClockReading& reading) { return BiosTicks(reading) & 0xFF; }

}  // namespace

void DelaySeconds(int seconds) {
  if (seconds <= 0) return;
  RenderLocalScreen();
  Clock& clock = TheClock();
  // The first tick may be partly gone already, so one second lasts 17 to 18 tick lengths, about
  // 0.93 to 0.99 s.
  for (int tick = 0; tick < seconds * kCountedTicksPerSecond; ++tick) {
    // The end a signal asks for is served at the next check point.
    if (EndSignalled()) return;
    const int start = LowTickByte(clock.Now());
    // Tests for a change, not an increase, so the low byte's wrap from 255 to 0 ends a tick too.
    for (ClockReading now = clock.Now(); LowTickByte(now) == start; now = clock.Now()) {
      clock.Sleep(SecondsToNextTick(now));
    }
  }
}

void PauseOrKey(double seconds) {
  std::deque<LocalKey>& keys = TheKeyboard().Buffer();
  const ClockReading start = TheClock().Now();
  for (;;) {
    // Comes before the time test, so even a pause of 0 seconds serves one check point and uses up
    // a waiting key.
    CheckPoint();
    // An end asked for by a signal that no check point serves yet cuts the
    // pause short: the program is on its way out.
    if (!keys.empty() || EndSignalled()) {
      if (!keys.empty()) keys.pop_front();
      return;
    }
    const double elapsed = SecondsSince(start);
    if (elapsed >= seconds) return;
    WaitForKey(seconds - elapsed);
  }
}

void BigText(std::string_view text, std::string_view fill, int row, int column, int attribute) {
  if (text.empty()) return;
  LocalScreen& screen = TheLocalScreen();
  const unsigned char block = fill.empty() ? kFullBlock : static_cast<unsigned char>(fill[0]);
  for (int pixelRow = 0; pixelRow < 8; ++pixelRow) {
    for (size_t k = 0; k < text.size(); ++k) {
      const unsigned char* pattern = Font8x8Pattern(static_cast<unsigned char>(text[k]));
      if (pattern == nullptr) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if ((pattern[pixelRow] & (0x80 >> bit)) == 0) continue;
        const int r = row + pixelRow;
        // Counted from k, so a character without a pattern still leaves its eight columns free.
        // From column 5, bit 3 of the third character lands in 5 + 16 + 3 = 24.
        const int c = column + 8 * static_cast<int>(k) + bit;
        screen.Locate(r, c);
        screen.WriteCell(r, c, block, static_cast<unsigned char>(attribute));
      }
    }
  }
}

ScreenPosition OneCellBack(ScreenPosition at) {
  if (at.Column > 1) return {at.Row, at.Column - 1};
  if (at.Row > 1) return {at.Row - 1, LocalScreen::kColumns};
  return at;
}

ScreenPosition LocalBackspace() {
  LocalScreen& screen = TheLocalScreen();
  const ScreenPosition at = OneCellBack({screen.CursorRow(), screen.CursorColumn()});
  screen.WriteCell(at.Row, at.Column, ' ', screen.Cell(at.Row, at.Column).attribute);
  // The BIOS teletype write moves the cursor on past the blank.
  if (at.Column < LocalScreen::kColumns) {
    screen.Locate(at.Row, at.Column + 1);
  } else {
    screen.Locate(at.Row + 1, 1);
  }
  return at;
}

int MakeAttribute(int fore, int back) { return TextAttribute(fore, back); }

int FileExists(std::string_view name) {
  // Without a NUL, find gives npos, the largest size_t, so the other two limits decide.
  const std::string_view copied =
      name.substr(0, std::min({name.size(), kLongestName, name.find('\0')}));
  return CanOpenForReading(copied) ? -1 : 0;
}

}  // namespace aph

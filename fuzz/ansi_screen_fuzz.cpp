// Text sent to the local console device: the same screen whether it comes
// whole, byte by byte or in pieces, with cursor and window always in range.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_dir.h"
#include "platform/local_screen.h"

namespace {

using aph::LocalScreen;
using aph::fuzz::Finding;

void CheckRanges(const LocalScreen& screen) {
  if (screen.CursorRow() < 1 || screen.CursorRow() > LocalScreen::kRows ||
      screen.CursorColumn() < 1 || screen.CursorColumn() > LocalScreen::kColumns) {
    Finding("cursor out of the screen");
  }
  if (screen.WindowTop() < 1 || screen.WindowTop() > screen.WindowBottom() ||
      screen.WindowBottom() > LocalScreen::kRows) {
    Finding("window out of the screen");
  }
}

bool Same(const LocalScreen& a, const LocalScreen& b) {
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      if (!(a.Cell(row, column) == b.Cell(row, column))) return false;
    }
  }
  return a.CursorRow() == b.CursorRow() && a.CursorColumn() == b.CursorColumn() &&
         a.CursorVisible() == b.CursorVisible() && a.Attribute() == b.Attribute() &&
         a.BeepCount() == b.BeepCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The door's session window, or the whole screen.
  const int top = data[0] & 1 ? 1 : 1 + data[0] % 23;
  const int bottom = data[0] & 1 ? LocalScreen::kRows : 23;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  LocalScreen whole, single, pieces;
  for (LocalScreen* screen : {&whole, &single, &pieces}) screen->SetWindow(top, bottom);

  whole.ConsoleDeviceWrite(bytes);
  for (char c : bytes) {
    single.ConsoleDeviceWrite(std::string_view(&c, 1));
    CheckRanges(single);
  }
  unsigned seed = data[1];
  for (size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    const size_t length = 1 + (seed >> 16) % 7;
    pieces.ConsoleDeviceWrite(bytes.substr(at, length));
    at += length;
  }
  CheckRanges(whole);
  if (!Same(whole, single) || !Same(whole, pieces)) Finding("the screen depends on how text comes");
  return 0;
}

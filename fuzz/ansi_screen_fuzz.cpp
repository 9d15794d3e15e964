// Text sent to the local console device: the same screen whether it comes
// whole, byte by byte or in pieces, with cursor and window always in range.
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_dir.h"
#include "terminal/local_screen.h"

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
  std::vector<LocalScreen> screens;
  for (const aph::fuzz::Reads& reads : aph::fuzz::Deliveries(bytes, data[1])) {
    LocalScreen& screen = screens.emplace_back();
    screen.SetWindow(top, bottom);
    for (std::string_view read : reads) {
      screen.AnsiSysWrite(read);
      CheckRanges(screen);
    }
    if (!Same(screen, screens.front())) Finding("the screen depends on how text comes");
  }
  return 0;
}

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "terminal/local_keyboard.h"
#include "terminal/screen_renderer.h"

namespace aph {

// What a door and the sysop watching its node say to each other over the
// node's socket. Every message is a type byte, a payload length of two bytes
// (high byte first) and the payload:
//   'F' the door's screen whole: cursor row, column, visible (one byte each),
//       the beeps rung so far (four bytes, high first), then 25 x 80 cells of
//       code and attribute, row by row;
//   'C' the rows that changed since the frame before: the same cursor and
//       beeps, then runs of rows, each its first row, its number of rows (one
//       byte each) and their 80 cells a row, every run below the one before;
//   'R' the door will not be watched now: one line of text saying why,
//       decoded with its controls shown as ^X and bytes past ASCII as \xNN,
//       as it is for the sysop's terminal;
//   'K' a key the watcher pressed: code, scan code, shift state.
// A message of another type is skipped whole, so either side may grow.
struct WatchRefusal {
  std::string text;
  bool operator==(const WatchRefusal&) const = default;
};
using WatchMessage = std::variant<ScreenFrame, WatchRefusal, LocalKey>;

std::string EncodeFrame(const ScreenFrame& frame);
// What turns the other side's `shown` into `now`: the rows that changed, or
// `now` whole when that is no longer.
std::string EncodeChanges(const ScreenFrame& shown, const ScreenFrame& now);
std::string EncodeRefusal(std::string_view text);
std::string EncodeKey(const LocalKey& key);

// Takes the messages out of the bytes as they come, a message split across
// reads included; changed rows come out as the screen whole they make. The
// other side is not trusted: a known message of the wrong size, a frame whose
// cursor is off the screen, rows off it or out of order, changed rows before
// any whole frame or a length past the longest payload breaks the stream for
// good, since nothing after it can be framed again.
class WatchDecoder {
 public:
  static constexpr std::size_t kLongestPayload = 4096;

  void Feed(std::string_view bytes, std::vector<WatchMessage>& messages);
  bool Broken() const { return broken_; }
  // Bytes of an unfinished message held.
  std::size_t Holding() const { return held_.size(); }

 private:
  std::string held_;
  bool broken_ = false;
  // The screen the last frame made, which changed rows apply to.
  std::optional<ScreenFrame> screen_;
};

}  // namespace aph

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/key_decoder.h"
#include "terminal/local_keyboard.h"

namespace aph {

// The DOS console's editing of one typed line, for a terminal read raw: the
// bytes the terminal sends go in; the line and what the screen must be sent
// to show it come out. Both are code page 437. Keys the line has no use for
// (function keys, Tab, other control keys) are not stored.
class LineEditor {
 public:
  enum class State { Editing, Entered, Broken };

  // `utf8`: the terminal sends UTF-8, else code page 437 bytes. The line is
  // shown in a field of `width` cells from where the cursor stands, so that
  // it stays on the row it started on; a longer line scrolls sideways in it.
  LineEditor(bool utf8, std::size_t width);

  void Feed(std::string_view bytes);
  // No more bytes came for a moment: what is held (a lone ESC) is all there is.
  void Flush();
  // Part of a key is held until more bytes come or Flush.
  bool Holding() const { return decoder_.Holding(); }

  // Entered after Enter; Broken after ^C.
  State GetState() const { return state_; }
  const std::string& Line() const { return line_; }
  // The line's character in the field's first cell.
  std::size_t FirstShown() const { return first_; }
  // What the screen has to be sent since the last call.
  std::string TakeEcho();

 private:
  void Press(const LocalKey& key);
  void PressExtended(unsigned char scanCode);
  // The line changed from `changed` on, or only the cursor moved (npos):
  // the field follows, scrolled if the cursor left it.
  void Show(std::size_t changed = std::string::npos);
  // Moves the terminal's cursor to `cell` of the field.
  void MoveTo(std::size_t cell);

  bool utf8_;
  std::size_t width_;
  KeyDecoder decoder_;
  State state_ = State::Editing;
  std::string line_;
  std::size_t cursor_ = 0;
  std::size_t first_ = 0;
  // The terminal's cursor, and how many cells hold characters, in the field.
  std::size_t at_ = 0;
  std::size_t drawn_ = 0;
  std::string echo_;
};

}  // namespace aph

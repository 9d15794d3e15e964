/*
 * Turns raw terminal bytes into edits of one line and into the output that redraws it. Feed and
 * Flush run the bytes through the key decoder and give each key to Press, which changes the line
 * and cursor and calls Show. Show appends only characters, spaces and backspaces to the echo, so
 * at_ and drawn_ match the screen only if everything TakeEcho returns is sent, in order.
 */
#include "terminal/line_editor.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "terminal/cp437.h"

namespace aph {
namespace {

constexpr unsigned char kEnter = 13;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kEsc = 27;
constexpr unsigned char kCtrlC = 3;

}  // namespace

LineEditor::LineEditor(bool utf8, std::size_t width) : utf8_(utf8), width_(width) {}

void LineEditor::Feed(std::string_view bytes) {
  std::deque<LocalKey> keys;
  if (utf8_) {
    decoder_.Feed(bytes, keys);
  } else {
    // The decoder reads UTF-8; a code page 437 byte goes in as its glyph.
    std::string asUtf8;
    for (char c : bytes) {
      const auto code = static_cast<unsigned char>(c);
      asUtf8 += code < 128 ? std::string_view(&c, 1) : Cp437Glyph(code);
    }
    decoder_.Feed(asUtf8, keys);
  }
  for (const LocalKey& key : keys) Press(key);
}

void LineEditor::Flush() {
  std::deque<LocalKey> keys;
  decoder_.Flush(keys);
  for (const LocalKey& key : keys) Press(key);
}

std::string LineEditor::TakeEcho() { return std::exchange(echo_, {}); }

void LineEditor::Press(const LocalKey& key) {
  // Enter and ^C are final: keys decoded after them, even from the same Feed, are dropped.
  if (state_ != State::Editing) return;
  switch (key.code) {
    case 0:
      PressExtended(key.scan);
      return;
    case kEnter:
      echo_ += '\n';
      state_ = State::Entered;
      return;
    case kCtrlC:
      echo_ += "^C\n";
      state_ = State::Broken;
      return;
    case kBackspace:
      if (cursor_ == 0) return;
      line_.erase(--cursor_, 1);
      Show(cursor_);
      return;
    case kEsc:
      line_.clear();
      cursor_ = 0;
      Show(0);
      return;
    default:
      if (key.code < 32) return;
      line_.insert(cursor_++, 1, static_cast<char>(key.code));
      Show(cursor_ - 1);
  }
}

void LineEditor::PressExtended(unsigned char scanCode) {
  switch (scanCode) {
    case scan::kLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case scan::kRight:
      if (cursor_ < line_.size()) ++cursor_;
      break;
    case scan::kHome:
      cursor_ = 0;
      break;
    case scan::kEnd:
      cursor_ = line_.size();
      break;
    case scan::kDelete:
      if (cursor_ == line_.size()) return;
      line_.erase(cursor_, 1);
      Show(cursor_);
      return;
    default:
      return;
  }
  Show();
}

void LineEditor::Show(std::size_t changed) {
  const std::size_t before = first_;
  // A line that fits is shown whole; a cursor that leaves the field brings
  // it half a field along, as line editors scroll.
  if (line_.size() <= width_) {
    first_ = 0;
  } else if (cursor_ < first_ || cursor_ > first_ + width_) {
    // With width 10, typing an 11th character puts the cursor at 11, so first_ becomes 11 - 5 = 6.
    first_ = cursor_ > width_ / 2 ? cursor_ - width_ / 2 : 0;
  }
  // After a scroll every cell differs, so even a pure cursor move redraws from the field's start.
  if (first_ != before) changed = first_;
  if (changed != std::string::npos && changed - first_ < width_) {
    const std::size_t from = changed - first_;
    const std::size_t shown = std::min(line_.size() - first_, width_);
    MoveTo(from);
    if (shown > from) {
      echo_ += line_.substr(changed, shown - from);
      at_ = shown;
    }
    // Blanks what a longer earlier drawing left behind: 10 cells drawn and 5 now shown gives 5
    // spaces.
    if (drawn_ > at_) {
      echo_.append(drawn_ - at_, ' ');
      at_ = drawn_;
    }
    drawn_ = shown;
  }
  MoveTo(cursor_ - first_);
}

void LineEditor::MoveTo(std::size_t cell) {
  if (cell < at_) echo_.append(at_ - cell, '\b');
  // Moving right reprints the characters passed over, so those cells must already show the line's
  // current text.
  if (cell > at_) echo_ += line_.substr(first_ + at_, cell - at_);
  at_ = cell;
}

}  // namespace aph

#include "terminal/line_editor.h"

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

LineEditor::LineEditor(bool utf8, std::size_t maxLength) : utf8_(utf8), maxLength_(maxLength) {}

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
      MoveLeft(1);
      line_.erase(cursor_, 1);
      RedrawFromCursor(1);
      return;
    case kEsc:
      MoveLeft(cursor_);
      echo_.append(line_.size(), ' ');
      echo_.append(line_.size(), '\b');
      line_.clear();
      return;
    default:
      if (key.code >= 32) Insert(static_cast<char>(key.code));
  }
}

void LineEditor::PressExtended(unsigned char scanCode) {
  switch (scanCode) {
    case scan::kLeft:
      if (cursor_ > 0) MoveLeft(1);
      return;
    case scan::kRight:
      if (cursor_ < line_.size()) echo_ += line_[cursor_++];
      return;
    case scan::kHome:
      MoveLeft(cursor_);
      return;
    case scan::kEnd:
      echo_ += line_.substr(cursor_);
      cursor_ = line_.size();
      return;
    case scan::kDelete:
      if (cursor_ == line_.size()) return;
      line_.erase(cursor_, 1);
      RedrawFromCursor(1);
      return;
    default:
      return;
  }
}

void LineEditor::Insert(char c) {
  if (line_.size() >= maxLength_) {
    echo_ += '\a';  // full, as the DOS console beeped
    return;
  }
  line_.insert(cursor_, 1, c);
  echo_ += c;
  ++cursor_;
  RedrawFromCursor(0);
}

void LineEditor::RedrawFromCursor(std::size_t erased) {
  const std::size_t tail = line_.size() - cursor_;
  echo_ += line_.substr(cursor_);
  echo_.append(erased, ' ');
  echo_.append(tail + erased, '\b');
}

void LineEditor::MoveLeft(std::size_t cells) {
  echo_.append(cells, '\b');
  cursor_ -= cells;
}

}  // namespace aph

#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "terminal/local_keyboard.h"

namespace aph {

// What the bytes at the front of `bytes` (the first one ESC) are as a key
// sequence of a terminal (xterm, VT100/VT220, the Linux console, ANSI-BBS).
struct EscapeMatch {
  enum class Kind {
    kPartial,   // more bytes are needed to tell
    kWhole,     // a sequence of `length` bytes, the key `scan` (0: not a PC key)
    kBroken,    // `length` bytes of a sequence cut off by the byte after them, or noise
    kNone,      // the ESC (`length` 1) is followed by no sequence
    kOverlong,  // `length` bytes of a sequence too long to be a key, not ended yet
  };
  Kind kind = Kind::kPartial;
  std::size_t length = 0;
  unsigned char scan = 0;
};
EscapeMatch MatchEscape(std::string_view bytes);

// The rest of an overlong sequence, dropped as it comes instead of held, so
// that it ends where it would have ended had it come whole.
class OverlongRest {
 public:
  void Begin() { inside_ = true; }
  void GiveUp() { inside_ = false; }
  bool Inside() const { return inside_; }
  // How many bytes at the front of `bytes` belong to the sequence, its final
  // byte included; Inside tells then whether it goes on.
  std::size_t Swallow(std::string_view bytes);

 private:
  bool inside_ = false;
};

// A terminal sends a key's sequence in one go; an ESC with nothing after it
// for this long was the Esc key, and its holder flushes it.
constexpr int kLoneEscMs = 50;

// Turns what a host terminal sends for key presses (UTF-8 text, xterm and
// Linux console key sequences) into PC keys. A sequence counts only once it
// is complete: the bytes of one still arriving are held, and a lone ESC is
// the Esc key only when its holder stops waiting for more (Flush). A
// character that code page 437 lacks is its StandIn when that is one
// character, since a key press is one key in the key buffer; others are
// dropped.
class KeyDecoder {
 public:
  // `utf8Meta`: the terminal's locale is UTF-8, where xterm sends Alt as the
  // 8-bit meta character in UTF-8 (Alt+x is ø, c3 b8). Such a form is
  // Alt+letter only when code page 437 lacks the character: é is also the
  // form of Alt+i, and a sysop who types é means the letter. Of the sysop's
  // keys, Alt+X comes so (ø); Alt+N comes as î, a letter, and is pressed as
  // Alt+Shift+N (Î) there. Without `utf8Meta` those forms are characters
  // (ø gives its stand-in o). Alt as an ESC prefix, and the meta form of one
  // byte that a terminal outside UTF-8 sends, are Alt either way.
  explicit KeyDecoder(bool utf8Meta = false) : utf8Meta_(utf8Meta) {}

  void Feed(std::string_view bytes, std::deque<LocalKey>& keys);
  // What is held is all there is: a lone ESC is Esc, ESC and a letter Alt, and
  // an overlong sequence has ended.
  void Flush(std::deque<LocalKey>& keys);
  bool Holding() const { return !held_.empty() || overlong_.Inside(); }

 private:
  // Decodes the key at the front of held_; false while it is incomplete.
  bool DecodeOne(std::deque<LocalKey>& keys);
  bool DecodeEscape(std::deque<LocalKey>& keys);
  bool DecodeUtf8(std::deque<LocalKey>& keys);
  void TakeNotUtf8(std::size_t length, std::deque<LocalKey>& keys);
  void TakeCharacter(std::string_view character, std::deque<LocalKey>& keys) const;

  bool utf8Meta_;
  std::string held_;
  OverlongRest overlong_;
};

}  // namespace aph

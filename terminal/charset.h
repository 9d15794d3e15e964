#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace aph {

// The character set of the caller's terminal. The door's text is code page
// 437 throughout; only what crosses the caller's line is converted.
enum class Charset { Cp437, Utf8, Ascii };

// The setting's text ("cp437", "utf-8" or "utf8", "ascii", in any letter
// case) as a Charset; none when it names none.
std::optional<Charset> CharsetNamed(std::string_view name);
// The set's name as the sysop reads it in prose, not a setting's spelling.
std::string_view CharsetName(Charset charset);

// What the door sends, code page 437 bytes, as the caller's terminal wants
// it. Codes 0-31 stay as they are in every set, since the door uses them as
// controls (ESC sequences, CR, LF, BS, BEL, FF). Utf8 gives the glyph of
// every code from 127 up; Ascii keeps 0-127 and gives a 7-bit stand-in of
// one byte for each code above (box lines as + - |, blocks as #, accented
// letters as their base letter), so columns stay where they were.
std::string ToCallerCharset(std::string_view cp437, Charset charset);

// What a UTF-8 terminal types, turned back into code page 437 a byte at a
// time.
class Utf8Keys {
 public:
  // True, with `key` set, when `byte` completes a character: an ASCII byte as
  // it is, a UTF-8 character as the code above 127 whose glyph it is (é gives
  // 130). False inside a sequence, and for a character with no such code or a
  // broken sequence, which are dropped; the byte that broke a sequence starts
  // afresh.
  bool Take(unsigned char byte, unsigned char& key);

 private:
  std::string held_;
  std::size_t length_ = 0;  // of the sequence held
};

}  // namespace aph

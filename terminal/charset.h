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
// The same, appended to `out`.
void AppendToCallerCharset(std::string& out, std::string_view cp437, Charset charset);

// Text of a file the door shows (a quote, a text page, an ANSI screen) as the
// caller's terminal wants it, so that the caller sees what the sysop's screen
// shows. The codes below 32 that the sysop's console acts on stay controls:
// BEL, BS, TAB, LF, CR, and an ESC that begins an ANSI sequence (ESC [ ...),
// which an ANSI terminal acts on as the console does. Every other code below
// 32, and an ESC that begins none, is a glyph on the sysop's screen: Utf8
// sends that glyph and Ascii a stand-in of one byte (-> as >), where a raw
// byte would act on the caller's terminal or, an ESC, make it take the text
// after it for a sequence of its own. NUL stays, and Cp437 gets every byte
// as it is. Codes from 127 up go as ToCallerCharset sends them.
std::string FileTextToCallerCharset(std::string_view cp437, Charset charset);
// The same, appended to `out`.
void AppendFileTextToCallerCharset(std::string& out, std::string_view cp437, Charset charset);

// A cell of the PC's screen as a terminal of `charset` shows it: one glyph,
// never a control. Utf8 gives the code's glyph; Cp437 the code itself, but
// for codes below 32 and 127, which such a terminal acts on; Ascii the
// stand-in ToCallerCharset sends. Those codes get a 7-bit stand-in of what
// their glyph looks like (-> as >, a note as d).
std::string_view ScreenGlyph(unsigned char code, Charset charset);

// What a UTF-8 terminal types, turned back into code page 437 a byte at a
// time.
class Utf8Keys {
 public:
  // The key that `byte` completes: an ASCII byte as it is, a UTF-8 character
  // as the code above 127 whose glyph it is (é gives 130), or one that code
  // page 437 lacks as its StandIn (’ gives ', € gives EUR), whose characters
  // are one key. Empty inside a sequence, and for a character with neither
  // or a broken sequence, which are dropped; the byte that broke a sequence
  // starts afresh. The view lasts until the next call.
  std::string_view Take(unsigned char byte);

 private:
  std::string held_;
  std::size_t length_ = 0;  // of the sequence held
  char key_ = 0;            // a key of one byte, which the view shows
};

}  // namespace aph

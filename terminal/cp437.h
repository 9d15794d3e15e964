#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace aph {

// The UTF-8 text of the glyph that code page 437 shows for `code`.
std::string_view Cp437Glyph(unsigned char code);

// The code page 437 code whose glyph is this UTF-8 sequence of two or more
// bytes; -1 when no code has it.
int Cp437CodeOf(std::string_view glyph);

// The usual stand-in, in printable ASCII, for a character that code page 437
// has no glyph for (`character` is one whole UTF-8 sequence): curly quotes as
// straight ones, dashes as -, € as EUR, … as ..., a letter with an accent
// that code page 437 lacks as its base letter. Empty for a character with
// none, and for one that code page 437 has.
std::string_view StandIn(std::string_view character);

// How many bytes the UTF-8 sequence that starts with `lead` has; 0 when
// `lead` starts none.
std::size_t Utf8SequenceLength(unsigned char lead);

// Whether `byte` continues a UTF-8 sequence rather than starting one.
bool IsContinuation(unsigned char byte);

// The control codes a console acts on rather than shows: BEL, BS, TAB, LF,
// CR and ESC. The others below 32 are glyphs on the PC's screen.
bool IsConsoleControl(unsigned char code);

// Whether `text` is well-formed UTF-8: no broken or overlong sequence, no
// surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view text);

// Text of code page 437 as UTF-8; the console controls are kept as they are.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace aph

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

// How many bytes the UTF-8 sequence that starts with `lead` has; 0 when
// `lead` starts none.
std::size_t Utf8SequenceLength(unsigned char lead);

// Whether `byte` continues a UTF-8 sequence rather than starting one.
bool IsContinuation(unsigned char byte);

// Text of code page 437 as UTF-8; the control codes a console acts on
// (BEL, BS, TAB, LF, CR, ESC) are kept as they are.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace aph

#pragma once

#include <string>
#include <string_view>

namespace aph {

// The UTF-8 text of the glyph that code page 437 shows for `code`.
std::string_view Cp437Glyph(unsigned char code);

// Text of code page 437 as UTF-8; the control codes a console acts on
// (BEL, BS, TAB, LF, CR, ESC) are kept as they are.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace aph

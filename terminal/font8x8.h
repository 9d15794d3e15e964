#pragma once

namespace aph {

// The 8 x 8 pattern of `code` as the PC's ROM font held it: eight bytes, the
// top row first, the most significant bit the leftmost pixel. Codes from 128
// up have none (nullptr): the ROM font stops at 127.
const unsigned char* Font8x8Pattern(unsigned char code);

}  // namespace aph

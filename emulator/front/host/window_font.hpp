// The window's built-in font: 5x7 glyphs for its labels (digits, capitals, a little punctuation),
// so that the window needs no font library. Each row of a glyph is 5 bits, the leftmost pixel
// in bit 4.
#pragma once

#include <cstdint>

namespace emu {

struct Glyph {
    char c;
    std::uint8_t rows[7];
};
inline constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;

// The glyph of `c`; lower case shows as capitals, a character the font lacks as a space.
const Glyph& glyph(char c);

}  // namespace emu

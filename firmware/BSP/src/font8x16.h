// The kiosk's 8x16 bitmap font: 256 glyphs of 16 rows, one byte per row from the top, bit 7
// (0x80) the leftmost column, a set bit an ink pixel. Indexed by the character code as an
// unsigned byte (ISO 8859-1).
#ifndef FONT8X16_H
#define FONT8X16_H

#include "common_types.h"

#define FONT_GLYPH_ROWS 16
#define FONT_SIZE       (256 * FONT_GLYPH_ROWS)

// Ink lies only on rows FONT_INK_FIRST_ROW to FONT_INK_END_ROW - 1 of any glyph (checked where
// the font is drawn): text drawing writes the other rows white without reading them.
#define FONT_INK_FIRST_ROW 1
#define FONT_INK_END_ROW   14

extern "C" const uint8 font[FONT_SIZE];

#endif

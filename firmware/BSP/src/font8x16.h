// The kiosk's 8x16 bitmap font: 256 glyphs of 16 rows, one byte per row from the top, bit 7
// (0x80) the leftmost column, a set bit an ink pixel. Indexed by the character code as an
// unsigned byte (ISO 8859-1).
#ifndef FONT8X16_H
#define FONT8X16_H

#include "common_types.h"

#define FONT_GLYPH_ROWS 16
#define FONT_SIZE       (256 * FONT_GLYPH_ROWS)

extern "C" const uint8 font[FONT_SIZE];

#endif

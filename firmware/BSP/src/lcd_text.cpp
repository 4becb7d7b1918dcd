// Characters, strings and numbers in the 8x16 font, at normal size and doubled (every font
// pixel a 2x2 block). Cells are opaque: ink in the caller's colour, the rest of the cell
// WHITE, so text is redrawn in place without clearing first.
//
// A cell partly off the screen shows its visible part (pixels are clipped, frame_putpixel);
// a string that runs off the right edge stops there instead of wrapping to the left edge as
// 16-bit coordinates would.
#include "lcd.h"
#include "font8x16.h"
#include "lcd_frame.h"

namespace {

constexpr uint32 GLYPH_WIDTH = 8;

// SCALE is a template argument so that the halving of the doubled cell is a shift: the
// ARM7TDMI has no divide instruction.
template <uint32 SCALE>
void draw_cell(uint32 x, uint32 y, uint8 color, char ch) {
    const uint8 *glyph = font + static_cast<uint8>(ch) * FONT_GLYPH_ROWS;
    for (uint32 line = 0; line < FONT_GLYPH_ROWS * SCALE; ++line) {
        uint32 bits = glyph[line / SCALE];
        for (uint32 column = 0; column < GLYPH_WIDTH * SCALE; ++column)
            frame_putpixel(x + column, y + line, (bits & (0x80u >> (column / SCALE))) ? color : WHITE);
    }
}

template <uint32 SCALE>
void draw_string(uint32 x, uint32 y, uint8 color, const char *s) {
    for (; *s != 0 && x < LCD_WIDTH; ++s, x += GLYPH_WIDTH * SCALE) draw_cell<SCALE>(x, y, color, *s);
}

// "-2147483648" and the terminator.
constexpr uint32 DECIMAL_BUFFER = 12;
// Eight hexadecimal digits and the terminator.
constexpr uint32 HEX_BUFFER = 9;

// Written backwards from the end of `buffer`. A negative number is never negated (its
// remainders are 0..-9), so the most negative one needs no special case.
char *format_decimal(char (&buffer)[DECIMAL_BUFFER], int32 i) {
    char *p = buffer + DECIMAL_BUFFER - 1;
    *p = 0;
    if (i >= 0) {
        do {
            *--p = static_cast<char>('0' + i % 10);
            i /= 10;
        } while (i != 0);
    } else {
        do {
            *--p = static_cast<char>('0' - i % 10);
            i /= 10;
        } while (i != 0);
        *--p = '-';
    }
    return p;
}

// Lower-case digits, no prefix, no leading zeros.
char *format_hex(char (&buffer)[HEX_BUFFER], uint32 i) {
    char *p = buffer + HEX_BUFFER - 1;
    *p = 0;
    do {
        uint32 digit = i & 0xF;
        *--p = static_cast<char>(digit <= 9 ? '0' + digit : 'a' + (digit - 10));
        i >>= 4;
    } while (i != 0);
    return p;
}

}  // namespace

extern "C" void lcd_putchar(uint16 x, uint16 y, uint8 color, char ch) {
    draw_cell<1>(x, y, color, ch);
}

extern "C" void lcd_puts(uint16 x, uint16 y, uint8 color, const char *s) {
    draw_string<1>(x, y, color, s);
}

extern "C" void lcd_putchar_x2(uint16 x, uint16 y, uint8 color, char ch) {
    draw_cell<2>(x, y, color, ch);
}

extern "C" void lcd_puts_x2(uint16 x, uint16 y, uint8 color, const char *s) {
    draw_string<2>(x, y, color, s);
}

// Each number operation builds its text in a buffer of its own: two calls of the same one
// must not overlap (the clock's lcd_putint runs only in the tick handler once it is enabled).
extern "C" void lcd_putint(uint16 x, uint16 y, uint8 color, int32 i) {
    static char buffer[DECIMAL_BUFFER];
    lcd_puts(x, y, color, format_decimal(buffer, i));
}

extern "C" void lcd_puthex(uint16 x, uint16 y, uint8 color, uint32 i) {
    static char buffer[HEX_BUFFER];
    lcd_puts(x, y, color, format_hex(buffer, i));
}

extern "C" void lcd_putint_x2(uint16 x, uint16 y, uint8 color, int32 i) {
    static char buffer[DECIMAL_BUFFER];
    lcd_puts_x2(x, y, color, format_decimal(buffer, i));
}

extern "C" void lcd_puthex_x2(uint16 x, uint16 y, uint8 color, uint32 i) {
    static char buffer[HEX_BUFFER];
    lcd_puts_x2(x, y, color, format_hex(buffer, i));
}

// Characters, strings and numbers in the 8x16 font, at normal size and doubled (every font
// pixel a 2x2 block). Cells are opaque: ink in the caller's colour, the rest of the cell
// WHITE, so text is redrawn in place without clearing first.
//
// A cell partly off the screen shows its visible part (pixels are clipped, frame_putpixel);
// a string that runs off the right edge stops there instead of wrapping to the left edge as
// 16-bit coordinates would.
//
// The clock is one lcd_puts of eight cells from the tick handler (printTime formats the digits
// itself), which must finish within a quarter of the audio FIFO's 256 us: a cell on the screen
// is written a row at a time, each glyph row turned into its frame-buffer bytes by one table
// look-up and stored with the widest stores the address allows. Only a clipped cell goes pixel
// by pixel.
#include "font8x16.h"
#include "lcd.h"
#include "lcd_frame.h"

namespace {

constexpr uint32 GLYPH_WIDTH = 8;
constexpr uint32 COLOURS = 16;

// The frame-buffer bytes of a glyph row, packed as the little-endian word that a word store
// at the row's first byte writes: byte k holds screen pixels 2k (high nibble) and 2k + 1.
struct RowExpansions {
    // An 8-pixel glyph row (bit 7 the leftmost pixel) in a colour: four bytes.
    uint32 normal[COLOURS][256];
    // Four font pixels doubled (bit 3 the leftmost): eight screen pixels, four bytes.
    uint32 doubled[COLOURS][16];
};

constexpr uint32 nibble_of(uint32 bits, uint32 bit, uint32 colour) { return (bits >> bit) & 1 ? colour : WHITE; }

constexpr RowExpansions make_row_expansions() {
    RowExpansions e{};
    for (uint32 c = 0; c < COLOURS; ++c) {
        for (uint32 bits = 0; bits < 256; ++bits)
            for (uint32 k = 0; k < 4; ++k)
                e.normal[c][bits] |= (nibble_of(bits, 7 - 2 * k, c) << 4 | nibble_of(bits, 6 - 2 * k, c)) << (8 * k);
        for (uint32 bits = 0; bits < 16; ++bits)
            for (uint32 k = 0; k < 4; ++k) e.doubled[c][bits] |= (nibble_of(bits, 3 - k, c) * 0x11u) << (8 * k);
    }
    return e;
}

// Every colour is worked out at compile time (17 KB of constant data): nothing is built at run
// time, so the tick handler and the main flow never share a table half made for another colour.
constexpr RowExpansions EXPANSIONS = make_row_expansions();
static_assert(EXPANSIONS.normal[BLACK][0x81] == 0x0F0000F0 && EXPANSIONS.normal[LIGHTGRAY][0x40] == 0x05);
static_assert(EXPANSIONS.doubled[BLACK][0x9] == 0xFF0000FF && EXPANSIONS.doubled[DARKGRAY][0x4] == 0xAA00);

template <uint32 SCALE>
const uint32 *expansion_for(uint8 color) {
    if constexpr (SCALE == 1) return EXPANSIONS.normal[color & 0xFu];
    else return EXPANSIONS.doubled[color & 0xFu];
}

inline const uint8 *glyph_of(char ch) { return font + static_cast<uint8>(ch) * FONT_GLYPH_ROWS; }

// The rows the font keeps blank are written white without reading the glyph; in the
// unrolled loops this is decided at compile time.
constexpr bool may_have_ink(uint32 line) { return line >= FONT_INK_FIRST_ROW && line < FONT_INK_END_ROW; }

// The frame buffer is a byte array; these let wider stores into it alias its bytes.
typedef uint32 __attribute__((may_alias)) frame_word;
typedef uint16 __attribute__((may_alias)) frame_half;

// Where a cell's first pixel falls. The buffer is word-aligned and a row is a whole number of
// words, so the column alone decides it for every row of the cell, and for every cell of a
// string: from one cell to the next x moves by whole words.
enum class CellLayout { WORD_ALIGNED, HALF_WORD_ALIGNED, BYTE_ALIGNED, NIBBLE_SHIFTED };
static_assert(LCD_ROW_BYTES % 4 == 0 && (GLYPH_WIDTH / 2) % 4 == 0);

constexpr CellLayout layout_at(uint32 x) {
    if (x & 1) return CellLayout::NIBBLE_SHIFTED;
    switch ((x / 2) & 3) {
        case 0: return CellLayout::WORD_ALIGNED;
        case 2: return CellLayout::HALF_WORD_ALIGNED;
        default: return CellLayout::BYTE_ALIGNED;
    }
}
static_assert(layout_at(252) == CellLayout::HALF_WORD_ALIGNED, "the clock's cells start at byte 126 of their rows");

// Rows of four whole bytes, one screen row further at each call: one word store, or byte,
// half-word, byte.
template <CellLayout LAYOUT>
struct RowWriter {
    explicit RowWriter(uint8 *dst) : at(dst) {}
    void put(uint32 bytes) {
        if constexpr (LAYOUT == CellLayout::WORD_ALIGNED) {
            *reinterpret_cast<frame_word *>(at) = bytes;
        } else {
            at[0] = static_cast<uint8>(bytes);
            *reinterpret_cast<frame_half *>(at + 1) = static_cast<uint16>(bytes >> 8);
            at[3] = static_cast<uint8>(bytes >> 24);
        }
        at += LCD_ROW_BYTES;
    }
    uint8 *at;
};

// Two half-word stores. strh reaches only 255 bytes from its base, so the halves go through
// two pointers that post-increment to the next row: two instructions a row, where GCC on its
// own adds a third to step the base.
template <>
struct RowWriter<CellLayout::HALF_WORD_ALIGNED> {
    explicit RowWriter(uint8 *dst) : left(reinterpret_cast<frame_half *>(dst)), right(left + 1) {}
    void put(uint32 bytes) {
#if defined(__arm__)
        asm volatile("strh %2, [%0], %4\n\tstrh %3, [%1], %4"
                     : "+r"(left), "+r"(right)
                     : "r"(bytes), "r"(bytes >> 16), "I"(LCD_ROW_BYTES)
                     : "memory");
#else
        *left = static_cast<uint16>(bytes);
        *right = static_cast<uint16>(bytes >> 16);
        left += LCD_ROW_BYTES / 2;
        right += LCD_ROW_BYTES / 2;
#endif
    }
    frame_half *left, *right;
};

// A row starting in the low nibble of a byte: its bytes move one pixel to the right, and the
// nibbles at both ends keep the neighbours' pixels, as pixel by pixel. (The two columns of a
// doubled cell share a byte this way, the left one written first.)
template <>
struct RowWriter<CellLayout::NIBBLE_SHIFTED> {
    explicit RowWriter(uint8 *dst) : at(dst) {}
    void put(uint32 bytes) {
        uint32 previous = at[0] >> 4;
        for (uint32 k = 0; k < 4; ++k) {
            uint32 byte = (bytes >> (8 * k)) & 0xFF;
            at[k] = static_cast<uint8>(previous << 4 | byte >> 4);
            previous = byte & 0xF;
        }
        at[4] = static_cast<uint8>(previous << 4 | (at[4] & 0xF));
        at += LCD_ROW_BYTES;
    }
    uint8 *at;
};

// A normal cell: a row is a load of the glyph row, a look-up and its stores.
template <CellLayout LAYOUT>
inline void put_rows(uint8 *dst, const uint8 *glyph, const uint32 *normal) {
    RowWriter<LAYOUT> row(dst);
#pragma GCC unroll 16
    for (uint32 line = 0; line < FONT_GLYPH_ROWS; ++line) row.put(may_have_ink(line) ? normal[glyph[line]] : 0);
}

// A doubled cell: two columns of four bytes, each glyph row drawn on two screen rows.
template <CellLayout LAYOUT>
inline void put_rows_x2(uint8 *dst, const uint8 *glyph, const uint32 *doubled) {
    RowWriter<LAYOUT> left(dst), right(dst + 4);
#pragma GCC unroll 16
    for (uint32 line = 0; line < FONT_GLYPH_ROWS; ++line) {
        uint32 left_bytes = 0, right_bytes = 0;
        if (may_have_ink(line)) {
            left_bytes = doubled[glyph[line] >> 4];
            right_bytes = doubled[glyph[line] & 0xF];
        }
        for (uint32 twice = 0; twice < 2; ++twice) {
            left.put(left_bytes);
            right.put(right_bytes);
        }
    }
}

// The cell of s[0], then of each following character while `room` lasts and the text goes on
// (a single character is a room of one); returns where it stopped. One function per scale and
// layout, rows unrolled.
template <uint32 SCALE, CellLayout LAYOUT>
__attribute__((noinline)) const char *put_cells(uint8 *dst, const char *s, uint32 room, const uint32 *expansion) {
    do {
        if constexpr (SCALE == 1) put_rows<LAYOUT>(dst, glyph_of(*s), expansion);
        else put_rows_x2<LAYOUT>(dst, glyph_of(*s), expansion);
        dst += GLYPH_WIDTH * SCALE / 2;
        ++s;
    } while (--room != 0 && *s != 0);
    return s;
}

template <uint32 SCALE>
const char *put_cells_at(uint32 x, uint32 y, const char *s, uint32 room, uint8 color) {
    uint8 *dst = lcd_buffer + y * LCD_ROW_BYTES + x / 2;
    const uint32 *expansion = expansion_for<SCALE>(color);
    switch (layout_at(x)) {
        case CellLayout::HALF_WORD_ALIGNED:
            return put_cells<SCALE, CellLayout::HALF_WORD_ALIGNED>(dst, s, room, expansion);
        case CellLayout::WORD_ALIGNED: return put_cells<SCALE, CellLayout::WORD_ALIGNED>(dst, s, room, expansion);
        case CellLayout::BYTE_ALIGNED: return put_cells<SCALE, CellLayout::BYTE_ALIGNED>(dst, s, room, expansion);
        default: return put_cells<SCALE, CellLayout::NIBBLE_SHIFTED>(dst, s, room, expansion);
    }
}

// The rule for a cell partly off the screen: every pixel on its own, the ones off the screen
// dropped. SCALE is a template argument so that the halving of the doubled cell is a shift:
// the ARM7TDMI has no divide instruction.
template <uint32 SCALE>
void draw_cell_clipped(uint32 x, uint32 y, uint8 color, const uint8 *glyph) {
    for (uint32 line = 0; line < FONT_GLYPH_ROWS * SCALE; ++line) {
        uint32 bits = glyph[line / SCALE];
        for (uint32 column = 0; column < GLYPH_WIDTH * SCALE; ++column)
            frame_putpixel(x + column, y + line, (bits & (0x80u >> (column / SCALE))) ? color : WHITE);
    }
}

template <uint32 SCALE>
constexpr bool fits(uint32 x, uint32 y) {
    return x + GLYPH_WIDTH * SCALE <= LCD_WIDTH && y + FONT_GLYPH_ROWS * SCALE <= LCD_HEIGHT;
}

template <uint32 SCALE>
void draw_char(uint32 x, uint32 y, uint8 color, char ch) {
    if (fits<SCALE>(x, y)) put_cells_at<SCALE>(x, y, &ch, 1, color);
    else draw_cell_clipped<SCALE>(x, y, color, glyph_of(ch));
}

// The cells wholly on the screen row by row; what is left (a cell across the right edge, or
// every cell of a line below the bottom) pixel by pixel.
template <uint32 SCALE>
void draw_string(uint32 x, uint32 y, uint8 color, const char *s) {
    constexpr uint32 CELL_WIDTH = GLYPH_WIDTH * SCALE;
    if (*s != 0 && fits<SCALE>(x, y)) {
        const char *rest = put_cells_at<SCALE>(x, y, s, (LCD_WIDTH - x) / CELL_WIDTH, color);
        x += static_cast<uint32>(rest - s) * CELL_WIDTH;
        s = rest;
    }
    for (; *s != 0 && x < LCD_WIDTH; ++s, x += CELL_WIDTH) draw_cell_clipped<SCALE>(x, y, color, glyph_of(*s));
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

extern "C" void lcd_putchar(uint16 x, uint16 y, uint8 color, char ch) { draw_char<1>(x, y, color, ch); }

extern "C" void lcd_puts(uint16 x, uint16 y, uint8 color, const char *s) { draw_string<1>(x, y, color, s); }

extern "C" void lcd_putchar_x2(uint16 x, uint16 y, uint8 color, char ch) { draw_char<2>(x, y, color, ch); }

extern "C" void lcd_puts_x2(uint16 x, uint16 y, uint8 color, const char *s) { draw_string<2>(x, y, color, s); }

// Each number operation builds its text in a buffer of its own: two calls of the same one must
// not overlap. None runs in the tick handler: the clock formats its own digits.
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

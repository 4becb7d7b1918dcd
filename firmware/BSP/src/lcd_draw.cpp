// The frame buffer and everything drawn on it as pixels: clear, single pixels, lines, boxes
// and full-screen wallpapers. Plain memory work, with no register in sight, so it builds for
// the host too.
//
// Arguments off the screen are clipped pixel by pixel and colours masked to four bits
// (frame_putpixel): a line may run off an edge and still shows its visible part. Spans are
// walked in 32-bit coordinates so that no count wraps around 16 bits.
#include "bmp_check.h"
#include "lcd.h"
#include "lcd_frame.h"

// Loaded with the image as zero bytes, so the screen is white before anything is drawn.
__attribute__((section(".lcdbuffer"), aligned(4))) uint8 lcd_buffer[LCD_BUFFER_SIZE];

namespace {

void hline(int32 xleft, int32 xright, int32 y, uint8 color, uint32 width) {
    if (xleft < 0) xleft = 0;
    if (xright >= LCD_WIDTH) xright = LCD_WIDTH - 1;
    for (uint32 pass = 0; pass < width && y < LCD_HEIGHT; ++pass, ++y)
        for (int32 x = xleft; x <= xright; ++x) frame_putpixel(x, y, color);
}

void vline(int32 yup, int32 ydown, int32 x, uint8 color, uint32 width) {
    if (yup < 0) yup = 0;
    if (ydown >= LCD_HEIGHT) ydown = LCD_HEIGHT - 1;
    for (uint32 pass = 0; pass < width && x < LCD_WIDTH; ++pass, ++x)
        for (int32 y = yup; y <= ydown; ++y) frame_putpixel(x, y, color);
}

// What the visitor sees instead of a picture that is missing or not in the kiosk's format: a
// frame with a cross, the usual mark of an empty picture, on white.
void draw_no_picture() {
    lcd_clear();
    lcd_draw_box(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, DARKGRAY, 4);
    for (int32 x = 0; x < LCD_WIDTH; ++x) {
        int32 y = x * (LCD_HEIGHT - 1) / (LCD_WIDTH - 1);
        vline(y - 1, y + 1, x, DARKGRAY, 1);
        vline(LCD_HEIGHT - 2 - y, LCD_HEIGHT - y, x, DARKGRAY, 1);
    }
}

#if defined(__arm__)
// Eight source words into eight screen words, complemented: r3 holds the word before them on
// entry and the last of them on exit, ip and lr the two shifts that realign them.
#define COPY_BLOCK                  \
    "ldmia %1!, {r4-r11}\n\t"       \
    "mvn r3, r3, lsr ip\n\t"        \
    "eor r3, r3, r4, lsl lr\n\t"    \
    "mvn r4, r4, lsr ip\n\t"        \
    "eor r4, r4, r5, lsl lr\n\t"    \
    "mvn r5, r5, lsr ip\n\t"        \
    "eor r5, r5, r6, lsl lr\n\t"    \
    "mvn r6, r6, lsr ip\n\t"        \
    "eor r6, r6, r7, lsl lr\n\t"    \
    "mvn r7, r7, lsr ip\n\t"        \
    "eor r7, r7, r8, lsl lr\n\t"    \
    "mvn r8, r8, lsr ip\n\t"        \
    "eor r8, r8, r9, lsl lr\n\t"    \
    "mvn r9, r9, lsr ip\n\t"        \
    "eor r9, r9, r10, lsl lr\n\t"   \
    "mvn r10, r10, lsr ip\n\t"      \
    "eor r10, r10, r11, lsl lr\n\t" \
    "stmia %0!, {r3-r10}\n\t"       \
    "mov r3, r11\n\t"

// The bytes of a block.
constexpr uint32 BLOCK_BYTES = 32;
// What copy_pixels_complemented leaves to the caller: the last block, whose source words would
// take the next aligned word, past the pixel data.
constexpr uint32 WALLPAPER_TAIL = BLOCK_BYTES;

// A picture's pixel data into the screen, rows from the bottom up, each byte complemented, at
// memory speed: eight words at a time with LDM and STM, all but the last 32 bytes. The
// pictures' pixel data start at offset 118, on a half-word, and may start on any byte: the
// source is read in aligned words and each screen word is put together from two neighbours
// with shifts, MVN of one and EOR of the other, which also complements it: 19 instructions
// for 32 bytes, against 18 for LDM, sixteen shifts and STM. Only bytes of the pixel data are
// read: the bytes of the first aligned word before the data are not taken from memory.
void copy_pixels_complemented(const uint8 *pixels) {
    const uint32 skew = reinterpret_cast<uint32>(pixels) & 3;
    uint32 first = 0;  // the first aligned word, its top 4 - skew bytes the first of the data
    for (uint32 k = skew; k < 4; ++k) first |= static_cast<uint32>(pixels[k - skew]) << (8 * k);

    register uint8 *dst asm("r0") = lcd_buffer + (LCD_HEIGHT - 1) * LCD_ROW_BYTES;
    register const uint32 *src asm("r1") = reinterpret_cast<const uint32 *>(pixels - skew) + 1;
    register uint32 rows asm("r2") = LCD_HEIGHT - 1;
    register uint32 carry asm("r3") = first;
    register uint32 right asm("ip") = 8 * skew;      // a shift of 0 keeps the word as it is
    register uint32 left asm("lr") = 32 - 8 * skew;  // and a shift of 32 gives 0
    static_assert(LCD_ROW_BYTES == 5 * BLOCK_BYTES, "a row is five blocks");
    asm volatile(
        "1:\n\t"
        ".rept 5\n\t" COPY_BLOCK
        ".endr\n\t"
        "sub %0, %0, %6\n\t"  // back to the start of the row above
        "subs %2, %2, #1\n\t"
        "bne 1b\n\t"
        ".rept 4\n\t" COPY_BLOCK ".endr"  // the top row, but for its last block
        : "+r"(dst), "+r"(src), "+r"(rows), "+r"(carry)
        : "r"(right), "r"(left), "I"(2 * LCD_ROW_BYTES)
        : "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "cc", "memory");
}
#undef COPY_BLOCK
#endif

}  // namespace

// The fewest instructions that clear the buffer are 1200 STMs of eight zero registers; these
// go sixteen to a pass, from the first byte forward as ever. (Built for the host, the plain
// loops stand in for the ARM code, here and in lcd_putWallpaper.)
extern "C" void lcd_clear(void) {
#if defined(__arm__)
    constexpr uint32 PASS_BYTES = 16 * 8 * 4;
    static_assert(LCD_BUFFER_SIZE % PASS_BYTES == 0);
    uint8 *at = lcd_buffer;
    uint32 passes = LCD_BUFFER_SIZE / PASS_BYTES;
    asm volatile(
        "mov r2, #0\n\tmov r3, #0\n\tmov r4, #0\n\tmov r5, #0\n\t"
        "mov r6, #0\n\tmov r7, #0\n\tmov r8, #0\n\tmov r9, #0\n"
        "1:\n\t"
        ".rept 16\n\tstmia %0!, {r2-r9}\n\t.endr\n\t"
        "subs %1, %1, #1\n\t"
        "bne 1b"
        : "+r"(at), "+r"(passes)
        :
        : "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "cc", "memory");
#else
    for (uint32 i = 0; i < LCD_BUFFER_SIZE; ++i) lcd_buffer[i] = 0;
#endif
}

extern "C" void lcd_putpixel(uint16 x, uint16 y, uint8 c) { frame_putpixel(x, y, c); }

// Off the screen there is nothing to read: WHITE, like a cleared screen.
extern "C" uint8 lcd_getpixel(uint16 x, uint16 y) {
    if (x >= LCD_WIDTH || y >= LCD_HEIGHT) return WHITE;
    uint8 byte = lcd_buffer[y * LCD_ROW_BYTES + x / 2];
    return (x & 1) ? byte & 0xF : byte >> 4;
}

extern "C" void lcd_draw_hline(uint16 xleft, uint16 xright, uint16 y, uint8 color, uint16 width) {
    hline(xleft, xright, y, color, width);
}

extern "C" void lcd_draw_vline(uint16 yup, uint16 ydown, uint16 x, uint8 color, uint16 width) {
    vline(yup, ydown, x, color, width);
}

// `width` one-pixel rectangles, each one pixel inside the previous. A `width` of more than half
// the box fills it: once two opposite edges have met, the box is full and the rings stop, where
// edges walking on past each other would draw outside the box (or, in 16 bits, wrap to the far
// side of the screen).
extern "C" void lcd_draw_box(uint16 xleft, uint16 yup, uint16 xright, uint16 ydown, uint8 color, uint16 width) {
    int32 left = xleft, right = xright, top = yup, bottom = ydown;
    for (uint32 ring = 0; ring < width && left <= right && top <= bottom; ++ring) {
        hline(left, right, top, color, 1);
        hline(left, right, bottom, color, 1);
        vline(top, bottom, left, color, 1);
        vline(top, bottom, right, color, 1);
        ++left, --right, ++top, --bottom;
    }
}

// The bitmap's rows come bottom first and its pixel values run from black (0) to white (15),
// the panel's the other way round: rows are copied upward from the bottom of the screen, each
// byte complemented. A bitmap the panel cannot show leaves the no-picture screen instead, and
// nothing outside its 64 KB is read.
extern "C" void lcd_putWallpaper(uint8 *bmp) {
    if (!bmp_is_panel_picture(bmp)) {
        draw_no_picture();
        return;
    }
    const uint8 *pixels = bmp + bmp_pixel_offset(bmp);
#if defined(__arm__)
    copy_pixels_complemented(pixels);
    const uint32 copied = LCD_BUFFER_SIZE - WALLPAPER_TAIL;
#else
    const uint32 copied = 0;
#endif
    for (uint32 i = copied; i < LCD_BUFFER_SIZE; ++i) {
        uint32 ySrc = i / LCD_ROW_BYTES, x = i % LCD_ROW_BYTES;
        lcd_buffer[(LCD_HEIGHT - 1 - ySrc) * LCD_ROW_BYTES + x] = static_cast<uint8>(~pixels[i]);
    }
}

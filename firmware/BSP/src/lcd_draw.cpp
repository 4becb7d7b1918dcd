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

}  // namespace

extern "C" void lcd_clear(void) {
    for (uint32 i = 0; i < LCD_BUFFER_SIZE; ++i) lcd_buffer[i] = 0;
}

extern "C" void lcd_putpixel(uint16 x, uint16 y, uint8 c) {
    frame_putpixel(x, y, c);
}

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
    for (uint32 ySrc = 0; ySrc < LCD_HEIGHT; ++ySrc) {
        const uint8 *src = pixels + ySrc * LCD_ROW_BYTES;
        uint8 *dst = lcd_buffer + (LCD_HEIGHT - 1 - ySrc) * LCD_ROW_BYTES;
        for (uint32 x = 0; x < LCD_ROW_BYTES; ++x) dst[x] = static_cast<uint8>(~src[x]);
    }
}

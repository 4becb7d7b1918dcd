// The frame buffer as the display module's sources share it: its packing and the one way a
// pixel is written. Private to the module; the interface is lcd.h.
#ifndef LCD_FRAME_H
#define LCD_FRAME_H

#include "lcd.h"

#define LCD_ROW_BYTES (LCD_WIDTH / 2)

// Two pixels per byte, the even column in the high nibble, 160 bytes per row, no gaps: the
// controller is programmed to scan exactly this (lcd_init).
extern "C" uint8 lcd_buffer[LCD_BUFFER_SIZE];

// Every pixel of the module goes through here. A pixel off the screen is dropped and a colour
// keeps its low four bits, so no argument can reach past the buffer, the next row or the
// neighbouring pixel. One byte read-modify-write: the tick handler drawing the clock between
// the read and the write loses or wins only the bytes both flows draw.
inline void frame_putpixel(uint32 x, uint32 y, uint8 color) {
    if (x >= LCD_WIDTH || y >= LCD_HEIGHT) return;
    uint8 &byte = lcd_buffer[y * LCD_ROW_BYTES + x / 2];
    uint32 shift = (x & 1) ? 0 : 4;
    byte = static_cast<uint8>((byte & ~(0xFu << shift)) | ((color & 0xFu) << shift));
}

#endif

// The header is read byte by byte, so a picture needs no alignment.
#include "bmp_check.h"

#include "lcd.h"
#include "s3cev40.h"

namespace {

// Each picture has its slot of memory to itself: nothing past that belongs to it.
constexpr uint32 PICTURE_SLOT = WALLPAPER_SLOT;

uint32 le16(const uint8 *p) { return p[0] | (p[1] << 8); }
uint32 le32(const uint8 *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32>(p[3]) << 24); }

}  // namespace

extern "C" uint32 bmp_pixel_offset(const uint8 *bmp) { return le32(bmp + 10); }

extern "C" boolean bmp_is_panel_picture(const uint8 *bmp) {
    if (bmp == NULL || bmp[0] != 'B' || bmp[1] != 'M') return FALSE;
    uint32 info_header = le32(bmp + 14), width = le32(bmp + 18), height = le32(bmp + 22);
    uint32 bits_per_pixel = le16(bmp + 28), compression = le32(bmp + 30), offset = bmp_pixel_offset(bmp);
    return info_header >= 40 && width == LCD_WIDTH && height == LCD_HEIGHT  // a positive height: bottom row first
           && bits_per_pixel == 4 && compression == 0 && offset <= PICTURE_SLOT - LCD_BUFFER_SIZE;
}

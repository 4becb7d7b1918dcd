// Whether a picture in memory is one the panel can show as drawn, and where its pixels start.
// Plain memory work, so it builds for the host too.
#ifndef BMP_CHECK_H
#define BMP_CHECK_H

#include "common_types.h"

extern "C" {
// An uncompressed bottom-up 320x240 Windows bitmap of 4 bits per pixel whose pixel data lies
// inside its slot. Only the first 34 bytes of the slot are read; the palette is taken on trust.
boolean bmp_is_panel_picture(const uint8 *bmp);
// The offset of the pixel data from the first byte of the picture.
uint32 bmp_pixel_offset(const uint8 *bmp);
}

#endif

// PNG files through libpng's simplified interface, which turns every PNG kind (palette, grey,
// 16-bit, interlaced, with alpha) into 8-bit sRGB and reports errors as text.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "decoded_picture.hpp"

namespace wallpaper {

bool is_png(std::span<const std::uint8_t> file);

// Throws PictureError when the file is damaged, empty of pixels or too large.
DecodedPicture decode_png(std::span<const std::uint8_t> file);

// `channels` 1 (grey), 3 (RGB) or 4 (RGBA), rows from the top without padding.
std::vector<std::uint8_t> encode_png(int width, int height, int channels, std::span<const std::uint8_t> pixels);

}  // namespace wallpaper

// JPEG files through libjpeg, as RGB.
#pragma once

#include <cstdint>
#include <span>

#include "decoded_picture.hpp"

namespace wallpaper {

bool is_jpeg(std::span<const std::uint8_t> file);

// Throws PictureError when the file is damaged, empty of pixels, too large or in CMYK.
DecodedPicture decode_jpeg(std::span<const std::uint8_t> file);

}  // namespace wallpaper

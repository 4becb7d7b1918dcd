// A camera stores a photo as its sensor saw it and says in the EXIF orientation tag how to
// turn it upright; viewers honour the tag, so the picture a person chose is the turned one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "decoded_picture.hpp"

namespace wallpaper {

// The EXIF orientation (1..8) of a JPEG file, 1 when it has none or an unusable one.
int exif_orientation(std::span<const std::uint8_t> jpeg);

// `picture` turned and mirrored as `orientation` asks, so that it stands upright.
DecodedPicture upright(const DecodedPicture& picture, int orientation);

// How `orientation` turns the picture, in words ("a quarter turn clockwise"); empty for 1.
std::string orientation_words(int orientation);

}  // namespace wallpaper

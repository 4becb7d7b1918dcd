// A picture as a decoder hands it over, before it is fitted to the screen.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace wallpaper {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    int channels = 0;                  // 3: red, green, blue; 4: and alpha (not premultiplied)
    std::vector<std::uint8_t> pixels;  // sRGB-encoded, rows from the top, no padding
};

// What is wrong with an input picture, worded for the person who gave it: what happened and
// what to do about it.
struct PictureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Beyond this a picture would need gigabytes in memory; no camera or scanner picture meant for
// a 320 × 240 screen comes near it.
inline constexpr long long largest_pixel_count = 100'000'000;

// Throws PictureError for a picture without pixels or above largest_pixel_count; decoders call
// it as soon as the header is read, before they make room for the pixels.
void check_size(long long width, long long height);

}  // namespace wallpaper

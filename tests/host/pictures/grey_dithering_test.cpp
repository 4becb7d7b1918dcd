// Dithering to the panel's 16 levels: what already lies on a level must come out untouched.
// (How well it keeps the mean of a gradient is checked end to end through the converter.)
#include <gtest/gtest.h>

#include <vector>

#include "bmp4_file.hpp"
#include "grey_dithering.hpp"

namespace {

constexpr std::size_t pixel_count = std::size_t{bmp4::width} * bmp4::height;

TEST(GreyDithering, GreysOnTheLevelsComeOutExactly) {
    // Bands of all 16 levels, 20 pixels wide, side by side: hard edges, no error to spread.
    std::vector<float> grey(pixel_count);
    bmp4::Picture expected;
    for (int y = 0; y < bmp4::height; ++y)
        for (int x = 0; x < bmp4::width; ++x) {
            const int level = x / 20;  // sixteen bands of 20 columns
            grey[static_cast<std::size_t>(y) * bmp4::width + x] = static_cast<float>(level) / 15;
            expected.at(x, y) = static_cast<std::uint8_t>(level);
        }
    EXPECT_EQ(bmp4::dither(grey), expected);
}

TEST(GreyDithering, GreysBeyondBlackAndWhiteSpreadNoError) {
    // Were the overshoot diffused, the rows below the out-of-range ones would not stay grey 7.
    std::vector<float> grey(pixel_count, 7.0f / 15);
    for (std::size_t k = 0; k < std::size_t{bmp4::width} * 10; ++k) grey[k] = 1.6f;
    for (std::size_t k = std::size_t{bmp4::width} * 10; k < std::size_t{bmp4::width} * 20; ++k) grey[k] = -0.7f;
    const bmp4::Picture picture = bmp4::dither(grey);
    for (int y = 0; y < bmp4::height; ++y)
        for (int x = 0; x < bmp4::width; ++x)
            ASSERT_EQ(picture.at(x, y), y < 10 ? bmp4::white : y < 20 ? bmp4::black : 7) << x << ", " << y;
}

}  // namespace

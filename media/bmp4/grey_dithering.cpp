#include "grey_dithering.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace bmp4 {

Picture dither(std::span<const float> grey) {
    if (grey.size() != std::size_t{width} * height) throw std::invalid_argument("dither: not a 320 x 240 picture");
    constexpr float top = white;

    // Two rows of pending error in level units, one pixel of margin on each side so that the
    // weights need no bounds checks.
    std::vector<float> here(width + 2, 0.0f), below(width + 2, 0.0f);
    Picture picture;
    for (int y = 0; y < height; ++y) {
        // Serpentine order: alternating the direction stops the error from drifting into
        // diagonal streaks across flat areas.
        const bool rightward = y % 2 == 0;
        const int step = rightward ? 1 : -1;
        for (int k = 0; k < width; ++k) {
            const int x = rightward ? k : width - 1 - k;
            const float wanted =
                std::clamp(grey[static_cast<std::size_t>(y) * width + x], 0.0f, 1.0f) * top + here[x + 1];
            const float level = std::clamp(std::nearbyint(wanted), 0.0f, top);
            picture.at(x, y) = static_cast<std::uint8_t>(level);
            const float error = wanted - level;
            here[x + 1 + step] += error * (7.0f / 16);
            below[x + 1 - step] += error * (3.0f / 16);
            below[x + 1] += error * (5.0f / 16);
            below[x + 1 + step] += error * (1.0f / 16);
        }
        here.swap(below);
        std::fill(below.begin(), below.end(), 0.0f);
    }
    return picture;
}

}  // namespace bmp4

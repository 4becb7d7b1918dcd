#include "screen_fitting.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "bmp4_file.hpp"

namespace wallpaper {

namespace {

// Luma as television and JPEG define it (ITU-R BT.601), on the sRGB-encoded values: the BMP's
// palette is an even ramp of the same encoding, so the file looks like the original in grey.
// Transparent parts lie on white, like the margins.
float luma(const std::uint8_t* pixel, int channels) {
    const float grey = (0.299f * pixel[0] + 0.587f * pixel[1] + 0.114f * pixel[2]) / 255.0f;
    if (channels < 4) return grey;
    const float alpha = pixel[3] / 255.0f;
    return alpha * grey + (1.0f - alpha);
}

// Each screen pixel averages the source area it covers, in proportion to the overlap. Shrinking
// a photo then loses no detail to aliasing, and enlarging a small picture keeps its edges
// sharp: at whole-number factors every screen pixel lies inside one source pixel.
struct Tap {
    int source;
    float weight;
};
std::vector<std::vector<Tap>> footprints(int source_size, int target_size) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(target_size));
    const double ratio = static_cast<double>(source_size) / target_size;
    for (int target = 0; target < target_size; ++target) {
        const double begin = target * ratio, end = (target + 1) * ratio;
        const int last = std::min(source_size, static_cast<int>(std::ceil(end - 1e-9)));
        for (int source = static_cast<int>(std::floor(begin)); source < last; ++source) {
            const double overlap = std::min(end, source + 1.0) - std::max(begin, static_cast<double>(source));
            if (overlap > 1e-9)
                taps[static_cast<std::size_t>(target)].push_back({source, static_cast<float>(overlap / ratio)});
        }
    }
    return taps;
}

}  // namespace

FittedPicture fit_to_screen(const DecodedPicture& picture) {
    const double scale =
        std::min(static_cast<double>(bmp4::width) / picture.width, static_cast<double>(bmp4::height) / picture.height);
    Placement placement;
    placement.width = std::clamp(static_cast<int>(std::lround(picture.width * scale)), 1, bmp4::width);
    placement.height = std::clamp(static_cast<int>(std::lround(picture.height * scale)), 1, bmp4::height);
    placement.x = (bmp4::width - placement.width) / 2;
    placement.y = (bmp4::height - placement.height) / 2;

    // Across first, one source row at a time, so that a large photo never exists as luma in full.
    const auto across = footprints(picture.width, placement.width);
    const auto down = footprints(picture.height, placement.height);
    const std::size_t row_size = static_cast<std::size_t>(picture.width) * picture.channels;
    std::vector<float> narrowed(static_cast<std::size_t>(placement.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.pixels.data() + y * row_size;
        for (int x = 0; x < placement.width; ++x) {
            float sum = 0;
            for (const Tap& tap : across[static_cast<std::size_t>(x)])
                sum +=
                    tap.weight * luma(row + static_cast<std::size_t>(tap.source) * picture.channels, picture.channels);
            narrowed[static_cast<std::size_t>(y) * placement.width + x] = sum;
        }
    }

    FittedPicture fitted{std::vector<float>(std::size_t{bmp4::width} * bmp4::height, 1.0f), placement};
    for (int y = 0; y < placement.height; ++y) {
        float* screen_row = fitted.grey.data() + static_cast<std::size_t>(placement.y + y) * bmp4::width + placement.x;
        for (int x = 0; x < placement.width; ++x) {
            float sum = 0;
            for (const Tap& tap : down[static_cast<std::size_t>(y)])
                sum += tap.weight * narrowed[static_cast<std::size_t>(tap.source) * placement.width + x];
            screen_row[x] = sum;
        }
    }
    return fitted;
}

}  // namespace wallpaper

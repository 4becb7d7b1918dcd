#include "photo_orientation.hpp"

#include <libexif/exif-data.h>

#include <memory>

namespace wallpaper {

int exif_orientation(std::span<const std::uint8_t> jpeg) {
    std::unique_ptr<ExifData, decltype(&exif_data_unref)> exif(
        exif_data_new_from_data(jpeg.data(), static_cast<unsigned>(jpeg.size())), &exif_data_unref);
    if (!exif) return 1;
    ExifEntry* entry = exif_data_get_entry(exif.get(), EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components != 1) return 1;
    const int orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

DecodedPicture upright(const DecodedPicture& picture, int orientation) {
    if (orientation <= 1 || orientation > 8) return picture;
    const int w = picture.width, h = picture.height;
    const bool sideways = orientation >= 5;  // 5..8 swap the sides
    DecodedPicture turned{sideways ? h : w, sideways ? w : h, picture.channels, {}};
    turned.pixels.resize(picture.pixels.size());
    const auto channels = static_cast<std::size_t>(picture.channels);
    for (int y = 0; y < turned.height; ++y)
        for (int x = 0; x < turned.width; ++x) {
            // The stored pixel that shows at (x, y) of the upright picture.
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;  // mirrored left to right
                case 3:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;                      // half a turn
                case 4: sy = h - 1 - y; break;  // mirrored top to bottom
                case 5:
                    sx = y;
                    sy = x;
                    break;  // mirrored across the diagonal
                case 6:
                    sx = y;
                    sy = h - 1 - x;
                    break;  // a quarter turn clockwise
                case 7:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;  // across the other diagonal
                case 8:
                    sx = w - 1 - y;
                    sy = x;
                    break;  // a quarter turn anticlockwise
            }
            const std::size_t from =
                (static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx)) * channels;
            const std::size_t to =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(turned.width) + static_cast<std::size_t>(x)) *
                channels;
            for (std::size_t c = 0; c < channels; ++c) turned.pixels[to + c] = picture.pixels[from + c];
        }
    return turned;
}

std::string orientation_words(int orientation) {
    switch (orientation) {
        case 2: return "mirrored left to right";
        case 3: return "given half a turn";
        case 4: return "mirrored top to bottom";
        case 5: return "mirrored across its diagonal";
        case 6: return "given a quarter turn clockwise";
        case 7: return "mirrored across its other diagonal";
        case 8: return "given a quarter turn anticlockwise";
        default: return {};
    }
}

}  // namespace wallpaper

#include "decoded_picture.hpp"

#include <string>

namespace wallpaper {

void check_size(long long width, long long height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0)
        throw PictureError("the picture has no pixels (" + size + "); export it again with its content");
    if (width * height > largest_pixel_count)
        throw PictureError("the picture is " + size + " pixels, more than the " +
                           std::to_string(largest_pixel_count / 1'000'000) +
                           " megapixels wallpaper takes; scale it down first");
}

}  // namespace wallpaper

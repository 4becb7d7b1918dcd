#include "front/panel_png.hpp"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace emu {

// libpng's simplified interface reports errors in the image record instead of jumping out of
// C code through our stack.
void save_png(const Picture& picture, const std::filesystem::path& file) {
    std::vector<std::uint8_t> grey(picture.levels.size());
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = Picture::luminance_of(picture.levels[i]);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = Picture::kWidth;
    image.height = Picture::kHeight;
    image.format = PNG_FORMAT_GRAY;
    if (!png_image_write_to_file(&image, file.c_str(), 0, grey.data(), Picture::kWidth, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        throw std::runtime_error(file.string() + ": cannot write the screenshot (" + why +
                                 "); check that the folder exists and is writable");
    }
}

}  // namespace emu

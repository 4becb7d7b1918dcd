#include "front/files/panel_png.hpp"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace emu {

namespace {

std::vector<std::uint8_t> grey_of(const Picture& picture) {
    std::vector<std::uint8_t> grey(picture.levels.size());
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = Picture::luminance_of(picture.levels[i]);
    return grey;
}

png_image grey_image() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = Picture::kWidth;
    image.height = Picture::kHeight;
    image.format = PNG_FORMAT_GRAY;
    return image;
}

}  // namespace

// libpng's simplified interface reports errors in the image record instead of jumping out of
// C code through our stack.
void save_png(const Picture& picture, const std::filesystem::path& file) {
    const std::vector<std::uint8_t> grey = grey_of(picture);
    png_image image = grey_image();
    if (!png_image_write_to_file(&image, file.c_str(), 0, grey.data(), Picture::kWidth, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        throw std::runtime_error(file.string() + ": cannot write the screenshot (" + why +
                                 "); check that the folder exists and is writable");
    }
}

std::vector<std::uint8_t> png_bytes(const Picture& picture) {
    const std::vector<std::uint8_t> grey = grey_of(picture);
    png_image image = grey_image();
    png_alloc_size_t size = 0;
    // The first call only measures; a grey picture this size never outgrows memory.
    png_image_write_to_memory(&image, nullptr, &size, 0, grey.data(), Picture::kWidth, nullptr);
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, grey.data(), Picture::kWidth, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot make the screenshot's PNG (" + why + ")");
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace emu

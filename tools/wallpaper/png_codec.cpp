#include "png_codec.hpp"

#include <png.h>

#include <string>

namespace wallpaper {

namespace {

// Frees libpng's state on every path out, the error ones included.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

std::uint32_t big_endian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

[[noreturn]] void damaged(const PngImage& png) {
    throw PictureError(std::string("the PNG data is damaged (libpng: ") + png.image.message +
                       "); export the picture again");
}

}  // namespace

bool is_png(std::span<const std::uint8_t> file) { return file.size() >= 8 && png_sig_cmp(file.data(), 0, 8) == 0; }

DecodedPicture decode_png(std::span<const std::uint8_t> file) {
    // The size straight from the header, before libpng: it refuses a zero size as a bad header,
    // and saying plainly what is wrong is more use to the person who exported the picture.
    constexpr std::size_t ihdr_size_at = 16;
    if (file.size() >= ihdr_size_at + 8 && std::string(file.begin() + 12, file.begin() + 16) == "IHDR")
        check_size(big_endian32(file, ihdr_size_at), big_endian32(file, ihdr_size_at + 4));

    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, file.data(), file.size())) damaged(png);
    png.image.format = PNG_FORMAT_RGBA;
    DecodedPicture picture{static_cast<int>(png.image.width), static_cast<int>(png.image.height), 4, {}};
    picture.pixels.resize(PNG_IMAGE_SIZE(png.image));
    if (!png_image_finish_read(&png.image, nullptr, picture.pixels.data(), 0, nullptr)) damaged(png);
    return picture;
}

std::vector<std::uint8_t> encode_png(int width, int height, int channels, std::span<const std::uint8_t> pixels) {
    PngImage png;
    png.image.width = static_cast<png_uint_32>(width);
    png.image.height = static_cast<png_uint_32>(height);
    png.image.format = channels == 1 ? PNG_FORMAT_GRAY : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    if (pixels.size() != PNG_IMAGE_SIZE(png.image))
        throw std::invalid_argument("encode_png: pixel count and size differ");
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("libpng: ") + png.image.message);
    std::vector<std::uint8_t> file(size);
    if (!png_image_write_to_memory(&png.image, file.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("libpng: ") + png.image.message);
    file.resize(size);
    return file;
}

}  // namespace wallpaper

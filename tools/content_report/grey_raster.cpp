#include "grey_raster.hpp"

#include <stdexcept>

#include "bank_file.hpp"
#include "font8x16.h"
#include "picture_reading.hpp"
#include "png_codec.hpp"

namespace content_report {

constexpr int glyph_width = 8;  // a glyph row is one byte

GreyRaster::GreyRaster(int width, int height, std::uint8_t background)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, background) {}

void GreyRaster::fill(int x, int y, int width, int height, std::uint8_t grey) {
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            if (inside(column, row)) pixels_[index(column, row)] = grey;
}

void GreyRaster::paste(const GreyRaster& picture, int x, int y) {
    for (int row = 0; row < picture.height(); ++row)
        for (int column = 0; column < picture.width(); ++column)
            if (inside(x + column, y + row)) pixels_[index(x + column, y + row)] = picture.at(column, row);
}

void GreyRaster::text(int x, int y, std::string_view latin1, std::uint8_t grey) {
    for (char c : latin1) {
        const uint8* glyph = font + static_cast<uint8>(c) * FONT_GLYPH_ROWS;
        for (int row = 0; row < FONT_GLYPH_ROWS; ++row)
            for (int column = 0; column < glyph_width; ++column)
                if ((glyph[row] & (0x80 >> column)) != 0 && inside(x + column, y + row))
                    pixels_[index(x + column, y + row)] = grey;
        x += glyph_width;
    }
}

int GreyRaster::text_width(std::string_view latin1) { return glyph_width * static_cast<int>(latin1.size()); }

void GreyRaster::write_png(const std::filesystem::path& file) const {
    syllables::write_file_atomically(file, wallpaper::encode_png(width_, height_, 1, pixels_));
}

GreyRaster GreyRaster::read_png(const std::filesystem::path& file) {
    const wallpaper::ReadPicture read = wallpaper::read_picture(file);
    const wallpaper::DecodedPicture& picture = read.picture;
    GreyRaster raster(picture.width, picture.height);
    for (std::size_t k = 0; k < raster.pixels_.size(); ++k) {
        const std::uint8_t* rgb = &picture.pixels[k * picture.channels];
        raster.pixels_[k] = static_cast<std::uint8_t>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000);
    }
    return raster;
}

}  // namespace content_report

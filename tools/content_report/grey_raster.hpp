// A grey picture to draw the report's figures on: rectangles, lines, other pictures and text in
// the kiosk's own 8 × 16 font, written out as a PNG file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace content_report {

inline constexpr std::uint8_t black = 0, white = 255;

class GreyRaster {
public:
    GreyRaster(int width, int height, std::uint8_t background = white);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }

    // Everything drawn off the raster is left out.
    void fill(int x, int y, int width, int height, std::uint8_t grey);
    void paste(const GreyRaster& picture, int x, int y);
    // ISO 8859-1 text from its top-left corner, 8 pixels a character; ink only, the
    // background shows between the strokes.
    void text(int x, int y, std::string_view latin1, std::uint8_t grey = black);
    static int text_width(std::string_view latin1);

    void write_png(const std::filesystem::path& file) const;

    // A PNG file as grey (luma of its colours).
    static GreyRaster read_png(const std::filesystem::path& file);

private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    int width_, height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace content_report

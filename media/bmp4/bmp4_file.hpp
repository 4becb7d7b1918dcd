// The pictures the kiosk shows: 320 × 240 pixels at 16 grey levels, stored as uncompressed
// bottom-up 4-bit Windows BMP files whose palette ramps from black (index 0) to white
// (index 15). The board copies the pixel data to the screen byte for byte, from the offset the
// file header gives, so the header must be exactly this layout: any BMP viewer then shows the
// file as the panel does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bmp4 {

inline constexpr int width = 320;
inline constexpr int height = 240;
inline constexpr int level_count = 16;
inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t white = level_count - 1;

inline constexpr std::size_t file_header_size = 14;
inline constexpr std::size_t info_header_size = 40;
inline constexpr std::size_t palette_size = 4 * level_count;
inline constexpr std::size_t pixel_offset = file_header_size + info_header_size + palette_size;
inline constexpr std::size_t row_size = width / 2;
inline constexpr std::size_t pixel_data_size = row_size * height;
inline constexpr std::size_t file_size = pixel_offset + pixel_data_size;

static_assert(pixel_offset == 118);
static_assert(row_size % 4 == 0, "BMP rows are padded to 4 bytes; 160-byte rows need none");
static_assert(file_size <= 0x10000, "each picture has 64 KiB of SDRAM to itself");

// A picture as the panel shows it: one level per pixel, black 0 to white 15, rows from the top.
struct Picture {
    std::vector<std::uint8_t> levels = std::vector<std::uint8_t>(std::size_t{width} * height, white);

    std::uint8_t& at(int x, int y) { return levels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return levels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Picture&) const = default;
};

// The whole file, file_size bytes.
std::vector<std::uint8_t> encode(const Picture& picture);

// Reads a file of exactly this layout; `problem` says what differs when it is not.
std::optional<Picture> decode(std::span<const std::uint8_t> file, std::string& problem);

}  // namespace bmp4

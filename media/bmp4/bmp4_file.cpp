#include "bmp4_file.hpp"

namespace bmp4 {

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

std::uint32_t get16(std::span<const std::uint8_t> in, std::size_t at) {
    return in[at] | static_cast<std::uint32_t>(in[at + 1]) << 8;
}

std::uint32_t get32(std::span<const std::uint8_t> in, std::size_t at) {
    return get16(in, at) | get16(in, at + 2) << 16;
}

constexpr std::uint8_t palette_grey(int index) { return static_cast<std::uint8_t>(index * 255 / white); }

// A BMP viewer prints at this density; 2835 pixels per metre is 72 dpi.
constexpr std::uint32_t pixels_per_metre = 2835;

}  // namespace

std::vector<std::uint8_t> encode(const Picture& picture) {
    std::vector<std::uint8_t> file(file_size, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, file_size);
    put32(file, 10, pixel_offset);

    put32(file, 14, info_header_size);
    put32(file, 18, width);
    put32(file, 22, height);  // positive: bottom row first
    put16(file, 26, 1);       // planes
    put16(file, 28, 4);       // bits per pixel
    put32(file, 30, 0);       // BI_RGB, uncompressed
    put32(file, 34, pixel_data_size);
    put32(file, 38, pixels_per_metre);
    put32(file, 42, pixels_per_metre);
    put32(file, 46, level_count);
    put32(file, 50, level_count);

    for (int index = 0; index < level_count; ++index) {
        const std::size_t entry = file_header_size + info_header_size + 4 * static_cast<std::size_t>(index);
        file[entry] = file[entry + 1] = file[entry + 2] = palette_grey(index);  // blue, green, red
    }

    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixel_offset + static_cast<std::size_t>(height - 1 - y) * row_size;
        for (int x = 0; x < width; x += 2)
            file[row + x / 2] = static_cast<std::uint8_t>((picture.at(x, y) & 0xF) << 4 | (picture.at(x + 1, y) & 0xF));
    }
    return file;
}

std::optional<Picture> decode(std::span<const std::uint8_t> file, std::string& problem) {
    const auto fail = [&](std::string what) {
        problem = std::move(what);
        return std::nullopt;
    };
    if (file.size() < pixel_offset)
        return fail("too short for a BMP header (" + std::to_string(file.size()) + " bytes)");
    if (file[0] != 'B' || file[1] != 'M') return fail("no BMP signature \"BM\"");
    if (get32(file, 10) != pixel_offset)
        return fail("pixel data at offset " + std::to_string(get32(file, 10)) + ", not " +
                    std::to_string(pixel_offset));
    if (get32(file, 14) != info_header_size) return fail("not a 40-byte BITMAPINFOHEADER");
    if (static_cast<std::int32_t>(get32(file, 18)) != width || static_cast<std::int32_t>(get32(file, 22)) != height)
        return fail(std::to_string(static_cast<std::int32_t>(get32(file, 18))) + " x " +
                    std::to_string(static_cast<std::int32_t>(get32(file, 22))) + " pixels, not 320 x 240 bottom-up");
    if (get16(file, 26) != 1 || get16(file, 28) != 4)
        return fail(std::to_string(get16(file, 28)) + " bits per pixel, not 4");
    if (get32(file, 30) != 0) return fail("compressed; the board reads only uncompressed (BI_RGB) pixels");
    for (int index = 0; index < level_count; ++index) {
        const std::size_t entry = file_header_size + info_header_size + 4 * static_cast<std::size_t>(index);
        const std::uint8_t grey = palette_grey(index);
        if (file[entry] != grey || file[entry + 1] != grey || file[entry + 2] != grey)
            return fail("palette entry " + std::to_string(index) + " is not grey " + std::to_string(grey) +
                        " of the black-to-white ramp");
    }
    if (file.size() < file_size)
        return fail("pixel data cut short: " + std::to_string(file.size()) + " bytes, " + std::to_string(file_size) +
                    " needed");

    Picture picture;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixel_offset + static_cast<std::size_t>(height - 1 - y) * row_size;
        for (int x = 0; x < width; x += 2) {
            picture.at(x, y) = file[row + x / 2] >> 4;
            picture.at(x + 1, y) = file[row + x / 2] & 0xF;
        }
    }
    return picture;
}

}  // namespace bmp4

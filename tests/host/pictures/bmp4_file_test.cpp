// The picture file as the firmware copies it to the screen: bottom row first, left pixel in the
// high nibble, pixel data from the offset in the header; and the reader that checks a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bmp4_file.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The firmware's own reading of a picture: the offset byte by byte, then 240 rows of 160
// bytes, the first of them the bottom row of the screen.
std::uint8_t byte_for_screen(const Bytes& file, int x, int screen_row) {
    const std::uint32_t offset = file[10] | file[11] << 8 | file[12] << 16 | static_cast<std::uint32_t>(file[13]) << 24;
    return file[offset + static_cast<std::size_t>(bmp4::height - 1 - screen_row) * 160 + x / 2];
}

TEST(Bmp4File, BottomRowFirstAndLeftPixelInTheHighNibble) {
    bmp4::Picture picture;
    picture.at(0, 239) = bmp4::black;  // the board shows a first byte of 0x0F as black, then white
    picture.at(1, 0) = 3;
    picture.at(318, 0) = 9;
    picture.at(319, 0) = 10;
    picture.at(319, 239) = 4;
    const Bytes file = bmp4::encode(picture);

    ASSERT_EQ(file.size(), bmp4::file_size);
    EXPECT_EQ(file[bmp4::pixel_offset], 0x0F);
    EXPECT_EQ(byte_for_screen(file, 0, 239), 0x0F);
    EXPECT_EQ(byte_for_screen(file, 318, 239), 0xF4);
    EXPECT_EQ(byte_for_screen(file, 0, 0), 0xF3);
    EXPECT_EQ(byte_for_screen(file, 318, 0), 0x9A);
    EXPECT_EQ(file.back(), 0x9A);
}

TEST(Bmp4File, ReadsBackWhatItWrote) {
    bmp4::Picture picture;
    for (int y = 0; y < bmp4::height; ++y)
        for (int x = 0; x < bmp4::width; ++x) picture.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13) % 16);
    std::string problem;
    const auto read = bmp4::decode(bmp4::encode(picture), problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(*read, picture);
}

struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    const char* problem;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.what; }

class Bmp4FileRefuses : public testing::TestWithParam<Damage> {};

TEST_P(Bmp4FileRefuses, SayingWhatDiffers) {
    Bytes file = bmp4::encode(bmp4::Picture{});
    GetParam().apply(file);
    std::string problem;
    EXPECT_FALSE(bmp4::decode(file, problem));
    EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Files, Bmp4FileRefuses,
    testing::Values(Damage{"short", [](Bytes& f) { f.resize(60); }, "too short"},
                    Damage{"signature", [](Bytes& f) { f[0] = 'P'; }, "signature"},
                    Damage{"offset", [](Bytes& f) { f[10] = 122; }, "offset 122"},
                    Damage{"width", [](Bytes& f) { f[18] = 0x41; }, "321 x 240"},
                    Damage{"top_down", [](Bytes& f) { f[22] = 0x10, f[23] = 0xFF, f[24] = 0xFF, f[25] = 0xFF; },
                           "320 x -240"},
                    Damage{"depth", [](Bytes& f) { f[28] = 8; }, "8 bits per pixel"},
                    Damage{"compressed", [](Bytes& f) { f[30] = 2; }, "compressed"},
                    Damage{"palette", [](Bytes& f) { f[54] = f[55] = f[56] = 255; }, "palette entry 0"},
                    Damage{"cut_short", [](Bytes& f) { f.resize(f.size() - 1); }, "cut short"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.what); });

}  // namespace

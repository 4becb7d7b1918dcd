// The five pictures the build draws, in the format the loader places and the firmware reads;
// they go into the image wherever the exhibition names no picture of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bmp4_file.hpp"
#include "firmware_map.hpp"

#include <cstdio>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Slot {
    const char* file;
    std::uint32_t index;  // of its slot from the firmware's WALLPAPER_BASE
    std::string address() const {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", emu::fw::WALLPAPER_BASE + index * emu::fw::WALLPAPER_SLOT);
        return text;
    }
};
void PrintTo(const Slot& slot, std::ostream* out) { *out << slot.file << " at " << slot.address(); }
constexpr std::array slots{Slot{"arbol.bmp", 0}, Slot{"padrino.bmp", 1}, Slot{"picachu.bmp", 2}, Slot{"harry.bmp", 3},
                           Slot{"mapa.bmp", 4}};

Bytes contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const Bytes& file, std::size_t at) {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<std::uint32_t>(file[at + 3]) << 24;
}
std::uint32_t le16(const Bytes& file, std::size_t at) { return file[at] | file[at + 1] << 8; }

bmp4::Picture picture_in(const fs::path& file) {
    std::string problem;
    const auto picture = bmp4::decode(contents(file), problem);
    if (!picture) ADD_FAILURE() << file << ": " << problem;
    return picture.value_or(bmp4::Picture{});
}

class DefaultPicture : public testing::TestWithParam<Slot> {
protected:
    fs::path path() const { return fs::path(KIOSK_DRAWN_PICTURES_DIR) / GetParam().file; }
};

TEST_P(DefaultPicture, HasTheHeaderTheFirmwareAndViewersRead) {
    const Bytes file = contents(path());
    ASSERT_GE(file.size(), 118u + 38400u) << path();
    EXPECT_LE(file.size(), emu::fw::WALLPAPER_SLOT) << "a picture must fit its 64 KiB";
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le32(file, 2), file.size());
    EXPECT_EQ(le32(file, 10), 118u) << "the firmware copies the pixels from this offset";
    EXPECT_EQ(le32(file, 14), 40u);
    EXPECT_EQ(le32(file, 18), 320u);
    EXPECT_EQ(le32(file, 22), 240u) << "positive: bottom row first, as the firmware copies it";
    EXPECT_EQ(le16(file, 26), 1u);
    EXPECT_EQ(le16(file, 28), 4u);
    EXPECT_EQ(le32(file, 30), 0u) << "BI_RGB";
    for (std::size_t index = 0; index < 16; ++index) {
        const std::size_t entry = 54 + 4 * index;
        const std::uint8_t grey = static_cast<std::uint8_t>(index * 17);
        EXPECT_EQ(file[entry], grey) << "palette entry " << index;
        EXPECT_EQ(file[entry + 1], grey) << "palette entry " << index;
        EXPECT_EQ(file[entry + 2], grey) << "palette entry " << index;
    }
}

// A picture worth showing uses the panel's range: many levels, both ends of it, and no single
// grey taking over the screen.
TEST_P(DefaultPicture, SpreadsOverTheGreyLevels) {
    const bmp4::Picture picture = picture_in(path());
    std::array<double, 16> share{};
    for (std::uint8_t level : picture.levels) share[level] += 1.0 / picture.levels.size();
    const auto used = std::count_if(share.begin(), share.end(), [](double s) { return s >= 0.005; });
    EXPECT_GE(used, 8) << "levels covering at least 0.5% of the screen";
    EXPECT_LE(*std::max_element(share.begin(), share.end()), 0.6);
    EXPECT_GE(share[0] + share[1] + share[2] + share[3], 0.02) << "dark greys";
    EXPECT_GE(share[12] + share[13] + share[14] + share[15], 0.02) << "light greys";
}

TEST_P(DefaultPicture, IsListedInTheManifestAtItsAddress) {
    std::ifstream manifest(fs::path(KIOSK_IMAGE_DIR) / "manifest.txt");
    ASSERT_TRUE(manifest);
    const std::string wanted = GetParam().address() + " " + GetParam().file;
    int found = 0;
    for (std::string line; std::getline(manifest, line);) found += line == wanted;
    EXPECT_EQ(found, 1) << wanted;
}

INSTANTIATE_TEST_SUITE_P(Pictures, DefaultPicture, testing::ValuesIn(slots),
                         [](const testing::TestParamInfo<Slot>& info) {
                             return fs::path(info.param.file).stem().string();
                         });

TEST(DefaultPictures, DifferFromEachOther) {
    std::vector<bmp4::Picture> pictures;
    for (const Slot& slot : slots) pictures.push_back(picture_in(fs::path(KIOSK_DRAWN_PICTURES_DIR) / slot.file));
    for (std::size_t a = 0; a < pictures.size(); ++a)
        for (std::size_t b = a + 1; b < pictures.size(); ++b) {
            std::size_t differing = 0;
            for (std::size_t k = 0; k < pictures[a].levels.size(); ++k)
                differing += pictures[a].levels[k] != pictures[b].levels[k];
            EXPECT_GT(differing, pictures[a].levels.size() / 3) << slots[a].file << " and " << slots[b].file;
        }
}

TEST(DefaultPictures, AreTheSameOnEveryBuild) {
    const fs::path again = fs::temp_directory_path() / ("make_pictures_again_" + std::to_string(::getpid()));
    fs::create_directories(again);
    const std::string command = std::string("'") + MAKE_PICTURES + "' '" + again.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const Slot& slot : slots)
        EXPECT_EQ(contents(again / slot.file), contents(fs::path(KIOSK_DRAWN_PICTURES_DIR) / slot.file)) << slot.file;
    fs::remove_all(again);
}

}  // namespace

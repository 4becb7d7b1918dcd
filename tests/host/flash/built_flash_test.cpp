// The build's own flash.bin, unpacked by the boot program's code into a model of SDRAM: every
// piece lands byte for byte as the kiosk expects it (the image as objcopy made kiosk.bin, its
// .bss zero, each memory image of the manifest at its address), and nothing else is written.
#include "front/app/memory_images.hpp"
#include "front/files/elf_file.hpp"

// The firmware's C headers after the host's: their macros (CPU, ...) would rename the host's names.
#include "flash_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kUntouched = 0xA5;

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path << " is missing: the build makes it";
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Expected {
    std::string name;
    std::uint32_t address;
    Bytes bytes;
};

std::vector<Expected> expected_pieces(const fs::path& dir) {
    emu::ElfImage elf = emu::read_elf((dir / "kiosk.elf").string());
    Bytes image = read_file(dir / "kiosk.bin");
    image.resize(*elf.symbol("_bss_end") - *elf.symbol("_code_start"), 0);
    std::vector<Expected> pieces{{"kiosk.elf", *elf.symbol("_code_start"), image}};
    for (const emu::MemoryImage& m : emu::read_manifest(dir / "manifest.txt"))
        pieces.push_back({m.file.filename().string(), m.address, read_file(m.file)});
    return pieces;
}

TEST(BuiltFlashImage, UnpacksToEveryPieceByteForByteAndNothingElse) {
    const fs::path dir = KIOSK_IMAGE_DIR;
    const Bytes flash = read_file(dir / "flash.bin");
    const Bytes boot = read_file(dir / "boot.bin");
    ASSERT_GT(flash.size(), FLASH_TABLE_OFFSET);
    EXPECT_LE(flash.size(), FLASH_SIZE);
    EXPECT_TRUE(std::equal(boot.begin(), boot.end(), flash.begin())) << "the flash image starts with the boot program";

    const std::uint8_t* table = flash.data() + FLASH_TABLE_OFFSET;
    std::uint32_t bad = 0;
    ASSERT_EQ(flash_check_table(table, static_cast<std::uint32_t>(flash.size() - FLASH_TABLE_OFFSET), &bad), FLASH_OK);
    flash_header header;
    std::memcpy(&header, table, sizeof header);
    emu::ElfImage elf = emu::read_elf((dir / "kiosk.elf").string());
    EXPECT_EQ(header.entry, *elf.symbol("main"));

    std::vector<Expected> expected = expected_pieces(dir);
    ASSERT_EQ(header.piece_count, expected.size());
    Bytes sdram(RAM_SIZE, kUntouched);
    for (std::uint32_t n = 0; n < header.piece_count; ++n) {
        const flash_piece& p = header.pieces[n];
        const Expected& want = expected[n];
        EXPECT_EQ(std::string(p.name), want.name);
        ASSERT_EQ(p.address, want.address) << want.name;
        ASSERT_EQ(p.size, want.bytes.size()) << want.name;
        std::uint8_t* place = sdram.data() + (p.address - RAM_START_ADDRESS);
        ASSERT_EQ(flash_unpack_piece(table, n, place), FLASH_OK) << want.name;
        std::uint32_t crc = 0;
        EXPECT_EQ(flash_verify_piece(table, n, place, &crc), FLASH_OK) << want.name;
        EXPECT_TRUE(std::equal(want.bytes.begin(), want.bytes.end(), place)) << want.name << " differs from its file";
    }
    std::size_t touched = 0;
    for (std::uint8_t b : sdram) touched += b != kUntouched;
    std::size_t in_pieces = 0;
    for (const Expected& e : expected)
        for (std::size_t i = 0; i < e.bytes.size(); ++i) in_pieces += e.bytes[i] != kUntouched;
    EXPECT_EQ(touched, in_pieces) << "bytes outside the pieces were written";
}

}  // namespace

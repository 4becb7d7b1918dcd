#include "front/files/flash_file.hpp"

#include "core/address_range.hpp"
#include "front/files/elf_file.hpp"
#include "front/files/input_file.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// Last: the firmware's headers define the register names as macros.
#include "crc32.h"
#include "flash_image.h"

namespace emu {

std::vector<std::uint8_t> read_flash_image(const std::filesystem::path& file) {
    // Kind and size are checked before anything is read: a device or a huge file is refused.
    std::vector<std::uint8_t> bytes = read_input_file(file.string(), "the flash image", FLASH_SIZE,
                                                      "the board's flash holds " + std::to_string(FLASH_SIZE) +
                                                          " bytes: is it a flash image (kiosk-flashimage makes one)?");
    // A file that cannot hold a flash image's table boots nothing: the board would run what its
    // erased flash reads, with no word why. A damaged table the boot program reports itself.
    constexpr std::size_t kTableEnd = FLASH_TABLE_OFFSET + sizeof(flash_header);
    const std::string what_it_is =
        "a flash image is the boot program from address 0, the table of its pieces at " +
        hex_address(FLASH_TABLE_OFFSET) +
        " and the pieces: make one with kiosk-flashimage (make flash makes build/image/flash.bin)";
    if (bytes.empty()) throw std::runtime_error(file.string() + ": is empty: " + what_it_is);
    if (bytes.size() < kTableEnd)
        throw std::runtime_error(file.string() + ": is " + std::to_string(bytes.size()) +
                                 " bytes, too few for a flash image (at least " + std::to_string(kTableEnd) +
                                 "): " + what_it_is);
    // An intact table whose pieces reach past the file's end: the copy stopped short.
    std::uint32_t bad_piece = 0;
    flash_header header;
    std::memcpy(&header, bytes.data() + FLASH_TABLE_OFFSET, sizeof header);
    if (flash_check_table(bytes.data() + FLASH_TABLE_OFFSET, FLASH_SIZE - FLASH_TABLE_OFFSET, &bad_piece) == FLASH_OK &&
        std::uint64_t{FLASH_TABLE_OFFSET} + header.data_size > bytes.size())
        throw std::runtime_error(file.string() + ": is cut short: its table says the image is " +
                                 std::to_string(FLASH_TABLE_OFFSET + std::uint64_t{header.data_size}) +
                                 " bytes, the file has " + std::to_string(bytes.size()) +
                                 ": copy it again whole, or make it again with kiosk-flashimage");
    return bytes;
}

std::string kiosk_mismatch(const std::vector<std::uint8_t>& flash, const ElfImage& image) {
    if (flash.size() < FLASH_TABLE_OFFSET + sizeof(flash_header)) return {};
    const std::uint8_t* table = flash.data() + FLASH_TABLE_OFFSET;
    std::uint32_t bad_piece = 0;
    if (flash_check_table(table, static_cast<std::uint32_t>(flash.size() - FLASH_TABLE_OFFSET), &bad_piece) != FLASH_OK)
        return {};
    flash_header header;
    std::memcpy(&header, table, sizeof header);
    std::uint32_t base = 0;
    const std::optional<std::vector<std::uint8_t>> bytes = image.memory_bytes(base, RAM_SIZE);
    if (!bytes || bytes->empty()) return "it has no loadable contents that fit the SDRAM";
    for (std::uint32_t n = 0; n < header.piece_count; ++n) {
        const flash_piece& piece = header.pieces[n];
        if (piece.address != base) continue;
        if (header.entry != image.entry())
            return "its main is at " + hex_address(image.entry()) + ", the flash's at " + hex_address(header.entry);
        if (piece.size != bytes->size() ||
            crc32_update(0, bytes->data(), static_cast<std::uint32_t>(bytes->size())) != piece.crc)
            return "its contents differ from the flash's piece at " + hex_address(base);
        return {};
    }
    return "no piece of the flash goes to its address " + hex_address(base);
}

void add_boot_program_names(ElfImage& image, const std::vector<std::uint8_t>& flash,
                            const std::filesystem::path& boot) {
    if (!std::filesystem::exists(boot)) return;
    const ElfImage boot_image = read_elf(boot.string());
    std::uint32_t base = 0;
    const auto bytes = boot_image.memory_bytes(base, 64 * 1024);
    // Its vectors and the code after them, as they lie at the start of the flash.
    const bool same = bytes && base == 0 && bytes->size() >= 0x100 && flash.size() >= 0x100 &&
                      std::equal(bytes->begin(), bytes->begin() + 0x100, flash.begin());
    if (same) image.add_symbols_of(boot_image);
}

}  // namespace emu

#include "front/flash_file.hpp"

#include "core/address_range.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Last: the firmware's headers define the register names as macros.
#include "crc32.h"
#include "flash_image.h"

namespace emu {

std::vector<std::uint8_t> read_flash_image(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot read this flash image");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > FLASH_SIZE)
        throw std::runtime_error(file.string() + ": " + std::to_string(bytes.size()) + " bytes, more than the board's " +
                                 std::to_string(FLASH_SIZE) + "-byte flash: is it a flash image (kiosk-flashimage makes one)?");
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

}  // namespace emu

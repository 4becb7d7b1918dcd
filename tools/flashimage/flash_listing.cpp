#include "flash_listing.hpp"

#include "flash_image.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace flashimage {
namespace {

std::string row(const char* flash_offset, const std::string& packed, const std::string& address,
                const std::string& size, const std::string& crc, const std::string& what) {
    char text[160];
    std::snprintf(text, sizeof text, "  %-9s %9s  %-10s %9s  %-10s  %s\n", flash_offset, packed.c_str(),
                  address.c_str(), size.c_str(), crc.c_str(), what.c_str());
    return text;
}

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

const char* reason(flash_status status) {
    switch (status) {
        case FLASH_NO_TABLE: return "it has no flash image table";
        case FLASH_TABLE_DAMAGED: return "its table is damaged (the CRC-32 does not match)";
        case FLASH_OTHER_FORMAT: return "its table is of another format than this build's boot program reads";
        default: return "its table describes pieces the boot program cannot load";
    }
}

}  // namespace

std::string flash_listing(std::span<const std::uint8_t> image) {
    if (image.size() < FLASH_TABLE_OFFSET) throw std::runtime_error("it is shorter than the boot program's room");
    const std::uint8_t* table = image.data() + FLASH_TABLE_OFFSET;
    std::uint32_t bad_piece = 0;
    flash_status status =
        flash_check_table(table, static_cast<std::uint32_t>(image.size() - FLASH_TABLE_OFFSET), &bad_piece);
    if (status != FLASH_OK) throw std::runtime_error(reason(status));
    flash_header header;
    std::copy_n(table, sizeof header, reinterpret_cast<std::uint8_t*>(&header));

    std::size_t boot = FLASH_TABLE_OFFSET;
    while (boot > 0 && image[boot - 1] == 0xFF) --boot;  // the padding up to the table is erased flash
    char summary[200];
    std::snprintf(summary, sizeof summary, "%zu bytes of the %u-byte flash (%.1f %%), %zu bytes to spare\n\n",
                  image.size(), FLASH_SIZE, 100.0 * static_cast<double>(image.size()) / FLASH_SIZE,
                  image.size() <= FLASH_SIZE ? FLASH_SIZE - image.size() : 0);
    std::string text = summary;
    text += row("in flash", "packed", "in SDRAM", "unpacked", "CRC-32", "piece");
    text += row("0x000000", std::to_string(boot), "-", "-", "-", "boot program");
    text += row(hex(FLASH_TABLE_OFFSET, 6).c_str(), std::to_string(sizeof header), "-", "-", "-", "table");
    std::size_t unpacked = 0;
    for (std::uint32_t n = 0; n < header.piece_count; ++n) {
        const flash_piece& p = header.pieces[n];
        std::string what = p.name;
        if (p.size != p.slot_size) what += " (" + std::to_string(p.size / p.slot_size) + " slots)";
        text += row(hex(FLASH_TABLE_OFFSET + p.offset, 6).c_str(), std::to_string(p.packed_size), hex(p.address, 8),
                    std::to_string(p.size), hex(p.crc, 8), what);
        unpacked += p.size;
    }
    char total[120];
    std::snprintf(total, sizeof total, "\n  %u pieces, %zu bytes in SDRAM, entered at 0x%08X\n", header.piece_count,
                  unpacked, header.entry);
    return text + total;
}

}  // namespace flashimage

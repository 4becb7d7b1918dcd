#include "flash_writer.hpp"

#include "boot_memory.h"
#include "crc32.h"
#include "flash_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace flashimage {
namespace {

constexpr std::uint8_t kErased = 0xFF;  // flash cells as erased: padding leaves them untouched

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string kib(std::size_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
    return crc32_update(0, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// The table's own check of a piece names no reason; this one does, before anything is packed.
void check_piece(const Piece& p) {
    if (p.name.empty() || p.name.size() >= FLASH_NAME_SIZE)
        throw std::runtime_error("the piece name \"" + p.name + "\" must have 1 to " +
                                 std::to_string(FLASH_NAME_SIZE - 1) + " characters: rename the file");
    std::uint64_t end = std::uint64_t{p.address} + p.bytes.size();
    if (p.address < BOOT_LOAD_START || end > BOOT_LOAD_END || p.address % 4 != 0)
        throw std::runtime_error(p.name + ": " + std::to_string(p.bytes.size()) + " bytes at " + hex(p.address) +
                                 " do not lie word-aligned in " + hex(BOOT_LOAD_START) + ".." + hex(BOOT_LOAD_END - 1) +
                                 ", the SDRAM the boot program loads into (the loader works below it, the stacks and "
                                 "the RAM vector slots lie above it)");
    if (p.bytes.empty()) throw std::runtime_error(p.name + " is empty: there is nothing to load");
}

void check_no_overlap(const std::vector<Piece>& pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            const Piece &a = pieces[i], &b = pieces[j];
            if (a.address < b.address + b.bytes.size() && b.address < a.address + a.bytes.size())
                throw std::runtime_error(a.name + " at " + hex(a.address) + " overlaps " + b.name + " at " +
                                         hex(b.address) +
                                         ": give each memory image an address of its own in the manifest");
        }
}

}  // namespace

FlashImage write_flash_image(std::span<const std::uint8_t> boot, const std::vector<Piece>& pieces,
                             std::uint32_t entry) {
    if (boot.size() > FLASH_TABLE_OFFSET)
        throw std::runtime_error("the boot program takes " + std::to_string(boot.size()) + " bytes, more than the " +
                                 std::to_string(FLASH_TABLE_OFFSET) + " before the flash image's table");
    if (pieces.empty() || pieces.size() > FLASH_MAX_PIECES)
        throw std::runtime_error("a flash image holds 1 to " + std::to_string(FLASH_MAX_PIECES) + " pieces, not " +
                                 std::to_string(pieces.size()));
    for (const Piece& p : pieces) check_piece(p);
    check_no_overlap(pieces);
    if (entry % 4 != 0 || std::none_of(pieces.begin(), pieces.end(), [entry](const Piece& p) {
            return entry >= p.address && entry - p.address < p.bytes.size();
        }))
        throw std::runtime_error("the entry " + hex(entry) +
                                 " lies in none of the pieces, word-aligned: "
                                 "the image's ELF file must be the kiosk's, entered at main");

    FlashImage image;
    image.bytes.assign(boot.begin(), boot.end());
    image.bytes.resize(FLASH_TABLE_OFFSET + sizeof(flash_header), kErased);
    flash_header header{};
    header.magic = FLASH_MAGIC;
    header.format = FLASH_FORMAT;
    header.piece_count = static_cast<std::uint32_t>(pieces.size());
    header.entry = entry;
    for (std::size_t n = 0; n < pieces.size(); ++n) {
        const Piece& p = pieces[n];
        PackedSlots packed = pack_slots(p.bytes, p.slot_size);
        if (packed.whole_slots != 0 && p.bytes.size() != p.slot_size)
            image.notes.push_back(p.name + ": " + std::to_string(packed.whole_slots) + " of " +
                                  std::to_string(p.bytes.size() / p.slot_size) +
                                  " slots stored whole (not a WAV recording of equal channels followed by zeros)");
        while (image.bytes.size() % 4 != 0) image.bytes.push_back(kErased);
        flash_piece& entry_of = header.pieces[n];
        std::memcpy(entry_of.name, p.name.c_str(), p.name.size() + 1);
        entry_of.address = p.address;
        entry_of.size = static_cast<std::uint32_t>(p.bytes.size());
        entry_of.slot_size = static_cast<std::uint32_t>(p.slot_size);
        entry_of.offset = static_cast<std::uint32_t>(image.bytes.size() - FLASH_TABLE_OFFSET);
        entry_of.packed_size = static_cast<std::uint32_t>(packed.bytes.size());
        entry_of.crc = crc_of(p.bytes);
        image.bytes.insert(image.bytes.end(), packed.bytes.begin(), packed.bytes.end());
    }
    header.data_size = static_cast<std::uint32_t>(image.bytes.size() - FLASH_TABLE_OFFSET);
    constexpr std::size_t checked_from = offsetof(flash_header, format);
    header.table_crc =
        crc32_update(0, reinterpret_cast<const std::uint8_t*>(&header) + checked_from, sizeof header - checked_from);
    std::memcpy(image.bytes.data() + FLASH_TABLE_OFFSET, &header, sizeof header);

    if (image.bytes.size() > FLASH_SIZE) {
        auto largest = std::max_element(pieces.begin(), pieces.end(),
                                        [](const Piece& a, const Piece& b) { return a.bytes.size() < b.bytes.size(); });
        throw std::runtime_error("the flash image takes " + std::to_string(image.bytes.size()) + " bytes, " +
                                 std::to_string(image.bytes.size() - FLASH_SIZE) + " more than the board's " +
                                 kib(FLASH_SIZE) + " flash: make the content smaller (the largest piece is " +
                                 largest->name + ", " + kib(largest->bytes.size()) + " in SDRAM)");
    }

    // Unpacked here as the boot program will unpack it: never a flash image it would refuse.
    const std::uint8_t* table = image.bytes.data() + FLASH_TABLE_OFFSET;
    std::uint32_t bad_piece = 0;
    if (flash_check_table(table, static_cast<std::uint32_t>(image.bytes.size() - FLASH_TABLE_OFFSET), &bad_piece) !=
        FLASH_OK)
        throw std::logic_error("the flash image written does not pass the boot program's table check");
    for (std::size_t n = 0; n < pieces.size(); ++n) {
        Bytes unpacked(pieces[n].bytes.size());
        std::uint32_t crc = 0;
        if (flash_unpack_piece(table, static_cast<std::uint32_t>(n), unpacked.data()) != FLASH_OK ||
            flash_verify_piece(table, static_cast<std::uint32_t>(n), unpacked.data(), &crc) != FLASH_OK ||
            unpacked != pieces[n].bytes)
            throw std::logic_error(pieces[n].name + " does not unpack to itself");
    }
    return image;
}

}  // namespace flashimage

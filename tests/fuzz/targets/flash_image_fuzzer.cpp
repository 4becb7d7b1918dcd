// The boot program's reading of the flash image on arbitrary tables and packed bytes: what
// the table check passes is unpacked into exactly each piece's size and checked, and nothing
// is read outside the input or written outside the piece. Pieces above 1 MB are left out to
// keep each run short; their sizes are checked all the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crc32.h"
#include "flash_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The table's words are read in place, as on the board: copied to word-aligned memory. Its
    // CRC-32 is made right, so that hostile fields reach the checks behind it.
    std::vector<std::uint8_t> table(data, data + size);
    constexpr std::size_t checked_from = offsetof(flash_header, format);
    if (size >= sizeof(flash_header)) {
        std::uint32_t crc = crc32_update(0, table.data() + checked_from, sizeof(flash_header) - checked_from);
        std::memcpy(table.data() + offsetof(flash_header, table_crc), &crc, sizeof crc);
    }
    std::uint32_t bad = 0;
    if (flash_check_table(table.data(), static_cast<uint32>(size), &bad) != FLASH_OK) return 0;
    const auto& header = *reinterpret_cast<const flash_header*>(table.data());
    for (std::uint32_t n = 0; n < header.piece_count; ++n) {
        const std::uint32_t piece_size = header.pieces[n].size;
        if (piece_size > (1u << 20)) continue;
        std::vector<std::uint8_t> place(piece_size);
        std::uint32_t crc = 0;
        if (flash_unpack_piece(table.data(), n, place.data()) == FLASH_OK)
            flash_verify_piece(table.data(), n, place.data(), &crc);
    }
    return 0;
}

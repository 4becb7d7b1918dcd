// The flash image: the boot program, then the table of pieces and each piece packed
// (firmware/boot/flash_layout.h), checked by unpacking it as the boot program will.
#pragma once

#include "slot_packing.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace flashimage {

struct Piece {
    std::string name;       // its file name, for the boot program's messages
    std::uint32_t address;  // in SDRAM
    Bytes bytes;            // as they must lie there
    std::size_t slot_size;  // bytes.size() is a whole number of them
};

struct FlashImage {
    Bytes bytes;
    std::vector<std::string> notes;  // what a content author may want to know (slots stored whole)
};

// Throws std::runtime_error saying what to change when the boot program is too big, a piece
// cannot go where it is meant to, or the whole does not fit the board's flash.
FlashImage write_flash_image(std::span<const std::uint8_t> boot, const std::vector<Piece>& pieces, std::uint32_t entry);

}  // namespace flashimage

// How a piece of the flash image is packed: each slot as a slot record and an LZ4 block
// (firmware/boot/flash_layout.h), in the form that restores it byte for byte from the fewest
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace flashimage {

using Bytes = std::vector<std::uint8_t>;

struct PackedSlots {
    Bytes bytes;                    // the records and their blocks, one after another
    std::size_t doubled_slots = 0;  // WAV recordings stored with one channel of each frame
    std::size_t whole_slots = 0;    // slots that fit no pattern, stored byte for byte (but
                                    // for their trailing zeros)
};

// `piece` is a whole number of `slot_size`-byte slots.
PackedSlots pack_slots(std::span<const std::uint8_t> piece, std::size_t slot_size);

}  // namespace flashimage

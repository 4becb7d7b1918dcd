// The bank file that the loader copies to SDRAM: every recording at the start of its slot, the
// rest of the slot zero.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace syllables {

using Bytes = std::vector<std::uint8_t>;

// One WAV file per unit, in identifier order; throws std::length_error naming the first unit
// that does not fit its slot.
Bytes lay_out_bank(const std::vector<Bytes>& recordings);

// Writes beside `path` and renames, so that a failed run never leaves half a bank behind.
void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Reads a bank file; throws std::runtime_error saying what is wrong with it.
Bytes read_bank(const std::filesystem::path& path);

std::span<const std::uint8_t> slot_of(std::span<const std::uint8_t> bank, std::size_t unit);

}  // namespace syllables

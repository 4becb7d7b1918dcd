// What the loader can tell about a memory image before the kiosk reads it: a picture slot
// should hold a 320x240 4-bit BMP whose pixels lie inside its 64 KB, a bank slot a 16-bit
// stereo WAV whose "data" chunk lies inside its 32 KiB. The firmware copes with anything, but
// a user who loaded the wrong file wants to hear it at load time, by name.
#pragma once

#include "board/memory_map.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// One line per problem found in `bytes` loaded at `address`; empty when it looks right or the
// address is not one the kiosk reads a picture or a recording from.
std::vector<std::string> check_memory_image(std::uint32_t address, const std::vector<std::uint8_t>& bytes);

}  // namespace emu

// What a flash image holds, for people: where each part lies in the flash, its packed and
// unpacked sizes, where it goes in SDRAM and its CRC-32, and the room left in the flash.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace flashimage {

// Throws std::runtime_error when the image's table does not pass the boot program's check.
std::string flash_listing(std::span<const std::uint8_t> image);

}  // namespace flashimage

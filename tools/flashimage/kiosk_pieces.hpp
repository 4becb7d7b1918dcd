// What goes into the kiosk's flash image: the image from its ELF file, its zero-initialised
// data as zeros, then each memory image of the manifest, the syllable bank in its slots.
#pragma once

#include "flash_writer.hpp"

#include <filesystem>

namespace flashimage {

struct KioskContent {
    std::vector<Piece> pieces;
    std::uint32_t entry = 0;
};

// Throws std::runtime_error naming the file and what is wrong with it.
KioskContent kiosk_content(const std::filesystem::path& image_elf, const std::filesystem::path& manifest);

}  // namespace flashimage

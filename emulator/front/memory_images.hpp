// The memory images the loader places in SDRAM before main: the image's own loadable sections
// and the files of the manifest (pictures, syllable bank), each at its address.
#pragma once

#include "board/board.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace emu {

struct MemoryImage {
    std::uint32_t address;
    std::filesystem::path file;
    bool from_manifest = false;  // one of the exhibition's own, which a --load may take the place of
};

// Reads "ADDRESS FILE" lines ('#' starts a comment; FILE relative to the manifest's folder).
// Throws std::runtime_error naming the file and line of anything malformed.
std::vector<MemoryImage> read_manifest(const std::filesystem::path& manifest);

// Parses FILE@ADDRESS as given to --load.
MemoryImage parse_load_option(const std::string& text);

// The loader's part for one memory image: its file into SDRAM at its address, then what the
// image checks find wrong with it as warnings. Throws std::runtime_error saying what to fix.
void load_memory_image(Board& board, const MemoryImage& image);

}  // namespace emu

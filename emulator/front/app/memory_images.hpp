// The memory images the loader places in SDRAM before main: the image's own loadable sections
// and the files of the manifest (pictures, syllable bank), each at its address.
#pragma once

#include "board/board.hpp"
#include "front/files/manifest_file.hpp"

namespace emu {

// The loader's part for one memory image: its file into SDRAM at its address, then what the
// image checks find wrong with it as warnings. Throws std::runtime_error saying what to fix.
void load_memory_image(Board& board, const MemoryImage& image);

}  // namespace emu

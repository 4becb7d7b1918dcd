// Snapshot files: the whole board (Board::state) behind a header that names the format's
// version and the image the board was loaded with, so that a snapshot is only ever continued
// on the image it was taken of.
#pragma once

#include "board/board.hpp"

#include <cstdint>
#include <string>

namespace emu {

// What a board was loaded with: a hash of its SDRAM and flash after loading, before it boots
// (the image's sections and the memory images), and the image's file name for messages.
struct ImageIdentity {
    std::uint64_t hash = 0;
    std::string name;
};
ImageIdentity identify_loaded_image(const Board& board, std::string name);

// Writes `board` as it stands to `file`, whole or not at all. Throws std::runtime_error.
void save_snapshot(Board& board, const ImageIdentity& image, const std::string& file);
// Puts the snapshot in `file` on `board`, loaded with the same image and not yet run. Throws
// std::runtime_error saying why a snapshot is refused: not a snapshot, of another format, of
// another image, or damaged.
void load_snapshot(Board& board, const ImageIdentity& image, const std::string& file);

}  // namespace emu

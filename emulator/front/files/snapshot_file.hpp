// Snapshot files: the whole board (Board::state) behind a header that names the format's
// version and the image the board was loaded with, so that a snapshot is only ever continued
// on the image it was taken of, and a checksum over the whole file.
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

// Writes `board` as it stands to `file`, whole or not at all (a save killed half-way leaves
// nothing). Throws std::runtime_error.
void save_snapshot(Board& board, const ImageIdentity& image, const std::string& file);
// Puts the snapshot in `file` on `board`, loaded with the same image. Throws std::runtime_error
// saying why a snapshot is refused: no regular file, not a snapshot, of another format, of
// another image, or damaged (its checksum, or a model's state that no run can make), and then
// leaves the board as it was.
void load_snapshot(Board& board, const ImageIdentity& image, const std::string& file);

// Writes the checksum of a snapshot file's contents into its header, for a snapshot changed by
// hand on purpose (a test's damage behind the checksum, to reach the models' own checks); false
// for bytes that are no snapshot of this format.
bool reseal_snapshot(std::vector<std::uint8_t>& file);

}  // namespace emu

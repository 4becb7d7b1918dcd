// What the loader puts on a board, the same at the first start and at every reset: the board's
// options, and either the flash image it boots from or the image and memory images a direct
// start loads.
#pragma once

#include "board/board.hpp"
#include "front/app/memory_images.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace emu {

struct BoardSetup {
    BoardOptions options;
    // A direct start loads it; a start from reset takes only its symbols (it may have none).
    std::optional<ElfImage> image;
    std::vector<MemoryImage> media;   // a direct start's
    std::vector<std::uint8_t> flash;  // a start from reset's (options.start == Start::Reset)
    std::string image_file;           // names the image in messages
};

// A board with the setup loaded and not yet booted, so that its clock can be set first.
// Throws std::runtime_error saying which file to fix.
std::unique_ptr<Board> load_board(const BoardSetup& setup);

// The reset button: `board` is replaced by a fresh one with the same setup, booted. The
// real-time clock runs on its battery, so its date and time carry over to the fraction of a
// second; everything in RAM (the pictures' visibility flags with it) starts again from the
// image. Whatever holds the old board must let it go first: it is gone before the fresh one
// is made.
void reset_board(std::unique_ptr<Board>& board, const BoardSetup& setup);

}  // namespace emu

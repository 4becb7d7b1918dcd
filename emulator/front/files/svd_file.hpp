// The S3C44B0X's blocks as a CMSIS-SVD description, made from the register tables the models
// declare, so that debugger front ends with a peripheral view show every register by name and
// field. The build writes it to build/image/s3c44b0x.svd.
#pragma once

#include "board/board.hpp"

#include <string>

namespace emu {

// The on-chip blocks of `board` (those among the chip's special registers), in address order.
std::string s3c44b0x_svd(const Board& board);

}  // namespace emu

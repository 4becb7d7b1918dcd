// One run of the emulator as the command line asks for it: the board, what it is connected to
// (serial endpoint, window, debugger, audio file, the clock's battery), the script, and the
// loop a person drives. Returns the exit status the README lists.
#pragma once

#include "front/options.hpp"

namespace emu {

int run(const Options& options);

}  // namespace emu

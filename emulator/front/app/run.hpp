// One run of the emulator as the command line asks for it: the board, what it is connected to
// (serial endpoint, window, debugger, audio file, the clock's battery), the script, and the
// loop a person drives. Returns the exit status the README lists.
#pragma once

#include "front/app/options.hpp"

#include <exception>
#include <string>

namespace emu {

int run(const Options& options);

// What an error says to the person: its message, or for memory that could not be had, that
// (every file is checked against its bound before it is read, so this is the host's limit).
std::string error_message(const std::exception& e);

}  // namespace emu

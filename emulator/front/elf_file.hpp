// Reads the board image from its file: a 32-bit little-endian ARM ELF file.
#pragma once

#include "core/elf.hpp"

#include <string>

namespace emu {

// Throws std::runtime_error with a message naming the file and the problem.
ElfImage read_elf(const std::string& path);

}  // namespace emu

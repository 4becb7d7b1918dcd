// Reads the board image from its file: a 32-bit little-endian ARM ELF file.
#pragma once

#include "core/elf.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

// The whole file is checked before anything of it is used: header fields, every table inside
// the file, loadable segments that fit their memory size and do not overlap, an entry point
// in the code loaded. Throws std::runtime_error with a message naming the file and the problem.
ElfImage read_elf(const std::string& path);
// The same on the bytes of a file `path` names.
ElfImage parse_elf(const std::vector<std::uint8_t>& data, const std::string& path);

}  // namespace emu

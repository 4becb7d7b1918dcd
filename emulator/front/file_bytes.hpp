// A whole file read at once: one allocation of its size and one read, not a byte at a time
// through a stream iterator (a 2 MB syllable bank took most of the emulator's start-up so).
#pragma once

#include <cstdint>
#include <fstream>
#include <vector>

namespace emu {

// The rest of `in` from its position; an empty vector if it cannot be read.
inline std::vector<std::uint8_t> read_all(std::ifstream& in) {
    const std::streampos start = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg() - start;
    in.seekg(start);
    std::vector<std::uint8_t> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.clear();
    return bytes;
}

}  // namespace emu

// A text rendered the way the kiosk plays it: the sample data of each unit's slot, found as the
// board's player finds it, one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace say {

struct Rendering {
    std::vector<std::int16_t> frames;  // interleaved left, right at the board's rate
    std::vector<std::string> warnings;
};

// Throws std::runtime_error when a unit's slot holds no "data" chunk.
Rendering render(std::span<const std::size_t> units, std::span<const std::uint8_t> bank);

}  // namespace say

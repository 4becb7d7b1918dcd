// What a run leaves to look at afterwards: its statistics as JSON (--stats), for people and
// for tests that read them with any JSON reader.
#pragma once

#include "board/board.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>

namespace emu {

nlohmann::json board_stats(const Board& board);

// {"min", "median", "p99", "max"} of values counted by value (value -> how often), each a value
// that occurred (nearest rank); null for none.
nlohmann::json distribution(const std::map<std::uint64_t, std::uint64_t>& counts);

}  // namespace emu

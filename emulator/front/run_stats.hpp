// What a run leaves to look at afterwards: its statistics as JSON (--stats), for people and
// for tests that read them with any JSON reader.
#pragma once

#include "board/board.hpp"

#include <nlohmann/json.hpp>

namespace emu {

nlohmann::json board_stats(const Board& board);

}  // namespace emu

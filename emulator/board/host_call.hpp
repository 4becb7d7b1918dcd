// Calling a firmware function from the host, as a debugger's "call" does: arguments in r0-r3,
// supervisor mode on the boot program's stack, the return landing on the halt address. Tests
// and benchmarks use it to drive the real image's drivers one operation at a time.
#pragma once

#include "board/board.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace emu {

// Sets the processor up to run the function at `address` (Thumb code where its bit 0 is set)
// with up to four word arguments.
void begin_host_call(Board& board, std::uint32_t address, std::initializer_list<std::uint32_t> args);
// Runs the call started last until it returns (r0) or `limit` of virtual time has passed.
std::optional<std::uint32_t> finish_host_call(Board& board, Time limit);

}  // namespace emu

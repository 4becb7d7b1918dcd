// What an ARM instruction can change, decoded conservatively for the idle-loop skip: whether it
// writes memory, and which of r0..r14 it may write (everything where it can switch the mode,
// whose banked registers then stand in for the others).
#pragma once

#include <cstdint>

namespace emu {

// STR/STRB, STM, STRH, SWP, STC, and SWI (which is never idle).
bool writes_memory(std::uint32_t insn);

// Bit n set: the instruction may write rn (n < 15). The PC is left out: a block's successor
// tells where it went.
std::uint16_t registers_written(std::uint32_t insn);

}  // namespace emu

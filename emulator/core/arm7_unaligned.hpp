// The ARM7TDMI's results for a load or store at an unaligned address, made on the host where the
// engine stops at its alignment fault (the engine alone would give an ARMv6 core's results: a
// word read across the two words, a store across them). The ARM7TDMI puts the address on its
// bus as it is and the memory answers for the aligned word or half-word:
//  - LDR loads the aligned word rotated right by 8 x (address & 3); SWP's load the same;
//  - STR stores the register to the aligned word; the next word is left alone;
//  - LDRH at an odd address loads the aligned half-word rotated right by 8 within the 32-bit
//    register (its bytes swapped into bits 7..0 and 31..24); LDRSH at an odd address loads the
//    byte there, sign-extended; STRH at an odd address stores to the aligned half-word;
//  - LDM, STM, PUSH and POP transfer the aligned words; the written-back base keeps its low bits.
// Where the architecture leaves a result unpredictable (the half-word cases), this is what the
// ARM7TDMI core does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace emu {

// The memory as the one instruction sees it: aligned accesses of 1, 2 or 4 bytes. A read
// returns nullopt and a write false where the access cannot be made (the run stops there).
struct AlignedMemory {
    std::function<std::optional<std::uint32_t>(std::uint32_t address, unsigned size)> read;
    std::function<bool(std::uint32_t address, std::uint32_t value, unsigned size)> write;
};

struct UnalignedAccess {
    std::uint32_t address;  // as the instruction gave it
    unsigned size;          // bytes
    bool write;
};

struct Arm7Step {
    // The instruction was one that can be misaligned and was carried out.
    bool done = false;
    std::string why_not;  // otherwise: what it is
    // r0..r14 as they are after it, and where the processor goes on (the Thumb bit unchanged).
    std::uint32_t next_pc = 0;
    // The misaligned accesses it asked for, in order.
    std::vector<UnalignedAccess> misaligned;
};

// Carries out the load or store `insn` at `pc` (ARM, or Thumb when `thumb`), whose condition
// has passed, with r0..r14 of the current mode in `registers`, which it updates.
Arm7Step execute_unaligned(std::uint32_t insn, std::uint32_t pc, bool thumb, std::array<std::uint32_t, 15>& registers,
                           std::uint32_t cpsr, const AlignedMemory& memory);

}  // namespace emu

// Pieces of the ARM instruction set that more than one decoder of the processor's code needs:
// whether an instruction's condition passes, and the immediate shifts of the register offsets.
#pragma once

#include <bit>
#include <cstdint>

namespace emu {

inline bool condition_passes(std::uint32_t condition, std::uint32_t cpsr) {
    const bool n = cpsr >> 31 & 1, z = cpsr >> 30 & 1, c = cpsr >> 29 & 1, v = cpsr >> 28 & 1;
    switch (condition) {
        case 0x0: return z;
        case 0x1: return !z;
        case 0x2: return c;
        case 0x3: return !c;
        case 0x4: return n;
        case 0x5: return !n;
        case 0x6: return v;
        case 0x7: return !v;
        case 0x8: return c && !z;
        case 0x9: return !c || z;
        case 0xA: return n == v;
        case 0xB: return n != v;
        case 0xC: return !z && n == v;
        case 0xD: return z || n != v;
        case 0xE: return true;
        default: return false;  // "never" on the ARMv4T
    }
}

// An immediate shift of the register-offset forms of loads and stores: LSL, LSR, ASR, ROR (type
// 0..3), with the encodings of amount 0 (LSR and ASR by 32, RRX with the carry flag).
inline std::uint32_t immediate_shift(std::uint32_t value, unsigned type, unsigned amount, bool carry) {
    switch (type) {
        case 0: return value << amount;
        case 1: return amount ? value >> amount : 0;
        case 2:
            return amount ? static_cast<std::uint32_t>(static_cast<std::int32_t>(value) >> amount)
                          : (value >> 31 ? 0xFFFFFFFFu : 0);
        default: return amount ? std::rotr(value, static_cast<int>(amount)) : (carry ? 1u << 31 : 0) | value >> 1;
    }
}

}  // namespace emu

// A loop of one block whose only effect is counting: a software delay (`while (--n)` on a
// counter in a register, or on a volatile one in memory). Each pass adds the same step to its
// registers and to the words of memory it stores, and the pass that leaves is the one whose
// comparison finds the counter at its limit, so any number of passes can be accounted at once,
// with the registers, the flags and the counter left exactly as running them would leave them.
//
// Only a small set of ARM instructions is understood, enough for what a compiler makes of such
// loops: unconditional MOV/ADD/SUB/RSB/CMP/CMN (immediate or unshifted register operand, ADDS
// and SUBS too), word LDR/STR at an immediate offset from an unchanging base, and the closing
// BNE back to the block's start. Anything else, and any access outside memory or not aligned,
// means the loop is not one of these.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace emu {

struct CountingLoop {
    static constexpr std::uint64_t kForever = ~std::uint64_t{0};
    // Passes from this one that go round again before the one that leaves (kForever: it never
    // leaves by itself).
    std::uint64_t passes = 0;
    // r0..r14 and the words of memory the pass reads or writes, as they stand at the start of
    // this pass, and what each pass adds to them.
    static constexpr unsigned kMemorySlots = 4;
    std::array<std::uint32_t, 15 + kMemorySlots> start{};
    std::array<std::uint32_t, 15 + kMemorySlots> step{};
    std::array<std::uint32_t, kMemorySlots> address{};
    std::array<bool, kMemorySlots> stored{};
    unsigned slots = 0;
    // The comparison that sets the flags, as a - b (or a + b): location and constant of each side.
    bool add = false;
    int a = -1, b = -1;
    std::uint32_t ka = 0, kb = 0;
    std::uint32_t cpsr = 0;

    // The value of location `l` at the start of pass m.
    std::uint32_t value(unsigned l, std::uint64_t m) const {
        return start[l] + static_cast<std::uint32_t>(m) * step[l];
    }
    // The CPSR at the start of pass m >= 1: its flags as pass m - 1 left them.
    std::uint32_t cpsr_at(std::uint64_t m) const;
};

// `code`: the block's instructions from `pc`; `registers`: r0..r14 and the CPSR at its start;
// `read_word`: a word of memory, nullopt outside RAM. nullopt when the block is not such a loop.
std::optional<CountingLoop> analyse_counting_loop(
    std::uint32_t pc, std::span<const std::uint32_t> code, const std::array<std::uint32_t, 16>& registers,
    const std::function<std::optional<std::uint32_t>(std::uint32_t)>& read_word);

}  // namespace emu

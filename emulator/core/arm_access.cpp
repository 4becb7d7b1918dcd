#include "core/arm_access.hpp"

#include "core/arm_decode.hpp"

#include <bit>
#include <cstring>

namespace emu {
namespace {

constexpr std::uint32_t kThumb = 1u << 5;

struct Accesses : InstructionAccesses {
    void add(std::uint32_t address, unsigned size, bool write) { list[count++] = {address, size, write}; }
};

// The data accesses the instruction `insn` at `at` makes, in the order it makes them.
Accesses accesses_of(std::uint32_t insn, std::uint32_t at, const std::array<std::uint32_t, 15>& registers,
                     std::uint32_t cpsr) {
    auto reg = [&](unsigned r) { return r == 15 ? at + 8 : registers[r]; };
    const unsigned rn = insn >> 16 & 0xF;
    const bool pre = insn >> 24 & 1, up = insn >> 23 & 1, load = insn >> 20 & 1;
    Accesses a;
    if ((insn >> 26 & 3) == 1) {  // LDR, STR, LDRB, STRB
        std::uint32_t offset = insn & 0xFFF;
        if (insn >> 25 & 1) {
            if (insn >> 4 & 1) return a;  // no transfer: undefined
            offset = immediate_shift(reg(insn & 0xF), insn >> 5 & 3, insn >> 7 & 0x1F, cpsr >> 29 & 1);
        }
        const std::uint32_t address = pre ? (up ? reg(rn) + offset : reg(rn) - offset) : reg(rn);
        a.add(address, insn >> 22 & 1 ? 1 : 4, !load);
    } else if ((insn >> 25 & 7) == 4) {  // LDM, STM: ascending addresses, lowest first
        const unsigned n = static_cast<unsigned>(std::popcount(insn & 0xFFFF));
        std::uint32_t lowest = up ? reg(rn) + (pre ? 4 : 0) : reg(rn) - 4 * n + (pre ? 0 : 4);
        for (unsigned i = 0; i < n; ++i) a.add(lowest + 4 * i, 4, !load);
    } else if ((insn & 0x0FB00FF0) == 0x01000090) {  // SWP, SWPB: a read, then a write
        const unsigned size = insn >> 22 & 1 ? 1 : 4;
        a.add(reg(rn), size, false);
        a.add(reg(rn), size, true);
    } else if ((insn >> 25 & 7) == 0 && (insn & 0x90) == 0x90 && (insn & 0x60)) {  // LDRH, STRH, LDRSB, LDRSH
        const std::uint32_t offset = insn >> 22 & 1 ? (insn >> 4 & 0xF0) | (insn & 0xF) : reg(insn & 0xF);
        const std::uint32_t address = pre ? (up ? reg(rn) + offset : reg(rn) - offset) : reg(rn);
        a.add(address, (insn >> 5 & 3) == 2 ? 1 : 2, !load);
    }
    return a;
}

}  // namespace

InstructionAccesses accesses_before(std::uint32_t insn, std::uint32_t at,
                                    const std::array<std::uint32_t, 15>& registers, std::uint32_t cpsr) {
    if (cpsr & kThumb || !condition_passes(insn >> 28, cpsr)) return {};
    return accesses_of(insn, at, registers, cpsr);
}

// An earlier instruction's condition is judged with the flags as they are now, and its
// addresses with the registers as they are now: an instruction between it and the access may
// have changed either, which is why the device ordinal decides first and a guess is never made.
std::optional<std::uint32_t> instruction_of(const BlockState& b, const DataAccess& access,
                                            std::optional<unsigned> device_ordinal,
                                            const std::function<bool(std::uint32_t)>& is_device) {
    if (b.cpsr & kThumb) return std::nullopt;
    std::optional<std::uint32_t> first_match;
    unsigned matches = 0, ordinal = 0;
    for (std::size_t i = 0; i + 4 <= b.code.size(); i += 4) {
        std::uint32_t insn;
        std::memcpy(&insn, b.code.data() + i, 4);
        const std::uint32_t at = b.start + static_cast<std::uint32_t>(i);
        if (!condition_passes(insn >> 28, b.cpsr)) continue;
        const Accesses made = accesses_of(insn, at, b.registers, b.cpsr);
        for (unsigned k = 0; k < made.count; ++k) {
            const DataAccess& a = made.list[k];
            const bool match = a.address == access.address && a.size == access.size && a.write == access.write;
            if (device_ordinal && is_device(a.address)) {
                if (match && ordinal == *device_ordinal) return at;
                ++ordinal;
            }
            if (match && !(matches++)) first_match = at;
        }
    }
    return matches == 1 ? first_match : std::nullopt;
}

}  // namespace emu

#include "core/arm7_unaligned.hpp"

#include "core/arm_decode.hpp"

#include <bit>

namespace emu {
namespace {

// What the core's load of `size` bytes at `address` gives: the aligned unit, rotated into place.
std::optional<std::uint32_t> load(const AlignedMemory& memory, std::uint32_t address, unsigned size, bool sign,
                                  Arm7Step& step) {
    const bool misaligned = address & (size - 1);
    if (misaligned) step.misaligned.push_back({address, size, false});
    if (size == 2 && sign && misaligned) {  // LDRSH at an odd address: the byte there
        const auto byte = memory.read(address, 1);
        if (!byte) return std::nullopt;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(*byte)));
    }
    const auto value = memory.read(address & ~(size - 1), size);
    if (!value) return std::nullopt;
    if (size == 4) return std::rotr(*value, static_cast<int>(8 * (address & 3)));
    if (size == 2) {
        if (misaligned) return std::rotr(*value, 8);
        return sign ? static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(*value))) : *value;
    }
    return sign ? static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(*value))) : *value;
}

bool store(const AlignedMemory& memory, std::uint32_t address, std::uint32_t value, unsigned size, Arm7Step& step) {
    if (address & (size - 1)) step.misaligned.push_back({address, size, true});
    const std::uint32_t mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
    return memory.write(address & ~(size - 1), value & mask, size);
}

struct Machine {
    std::array<std::uint32_t, 15>& r;
    std::uint32_t pc;   // the instruction's address
    unsigned pc_ahead;  // what reading r15 adds: 8 in ARM state, 4 in Thumb
    const AlignedMemory& memory;
    bool carry;  // the C flag, for RRX offsets
    Arm7Step step;

    std::uint32_t get(unsigned n) const { return n == 15 ? pc + pc_ahead : r[n]; }
    // r15 as a store's data: the ARM7TDMI stores the instruction's address + 12 in ARM state.
    std::uint32_t stored(unsigned n) const { return n == 15 ? pc + (pc_ahead == 8 ? 12 : 4) : r[n]; }
    void set(unsigned n, std::uint32_t value, bool thumb) {
        if (n == 15) step.next_pc = value & (thumb ? ~1u : ~3u);  // no change of state on the ARMv4T
        else r[n] = value;
    }
    Arm7Step fail(const char* what) {
        step.done = false;
        step.why_not = what;
        return step;
    }
    Arm7Step ok() {
        step.done = true;
        return step;
    }

    // One load or store of a register; false where the memory refused it.
    bool transfer(bool is_load, unsigned rd, std::uint32_t address, unsigned size, bool sign, bool thumb) {
        if (is_load) {
            const auto value = load(memory, address, size, sign, step);
            if (!value) return false;
            set(rd, *value, thumb);
            return true;
        }
        return store(memory, address, stored(rd), size, step);
    }

    // LDM/STM and their Thumb forms: the words from the aligned lowest address up, lowest
    // register first; with `writeback`, the base then holds `base_after`.
    bool block(bool is_load, unsigned rn, std::uint16_t list, std::uint32_t lowest, bool writeback,
               std::uint32_t base_after, bool thumb) {
        const std::uint32_t base_before = get(rn);
        if (writeback && !is_load) set(rn, base_after, thumb);
        std::uint32_t at = lowest & ~3u;
        bool first = true;
        for (unsigned n = 0; n < 16; ++n) {
            if (!(list >> n & 1)) continue;
            if (lowest & 3) step.misaligned.push_back({lowest + (at - (lowest & ~3u)), 4, !is_load});
            if (is_load) {
                const auto value = memory.read(at, 4);
                if (!value) return false;
                set(n, *value, thumb);
            } else {
                // The base stored first in the list is its old value; later, the written-back one.
                const std::uint32_t value = n == rn && first ? base_before : stored(n);
                if (!memory.write(at, value, 4)) return false;
            }
            first = false;
            at += 4;
        }
        if (writeback && is_load && !(list >> rn & 1)) set(rn, base_after, thumb);  // a loaded base wins
        return true;
    }
};

Arm7Step execute_arm(std::uint32_t insn, Machine& m) {
    const unsigned rn = insn >> 16 & 0xF, rd = insn >> 12 & 0xF;
    const bool pre = insn >> 24 & 1, up = insn >> 23 & 1, writeback = insn >> 21 & 1, is_load = insn >> 20 & 1;
    const std::uint32_t base = m.get(rn);
    const auto indexed = [&](std::uint32_t offset, bool& ok, unsigned size, bool sign) {
        const std::uint32_t moved = up ? base + offset : base - offset;
        const std::uint32_t address = pre ? moved : base;
        // A store's data is read before the base is written back; a loaded base wins.
        const std::uint32_t data = m.stored(rd);
        if (!pre || writeback) m.set(rn, moved, false);
        ok = is_load ? m.transfer(true, rd, address, size, sign, false) : store(m.memory, address, data, size, m.step);
    };
    bool ok = false;
    if ((insn >> 26 & 3) == 1) {  // LDR, STR (LDRB and STRB are never misaligned)
        std::uint32_t offset = insn & 0xFFF;
        if (insn >> 25 & 1) {
            if (insn >> 4 & 1) return m.fail("an undefined instruction");
            offset = immediate_shift(m.get(insn & 0xF), insn >> 5 & 3, insn >> 7 & 0x1F, m.carry);
        }
        if (!pre && writeback) return m.fail("LDRT or STRT");
        indexed(offset, ok, insn >> 22 & 1 ? 1 : 4, false);
    } else if ((insn & 0x0FB00FF0) == 0x01000090) {  // SWP, SWPB
        const unsigned size = insn >> 22 & 1 ? 1 : 4;
        const auto old = load(m.memory, base, size, false, m.step);
        if (!old || !store(m.memory, base, m.r[insn & 0xF], size, m.step)) return m.fail("");
        m.set(rd, *old, false);
        ok = true;
    } else if ((insn >> 25 & 7) == 0 && (insn & 0x90) == 0x90 && (insn & 0x60)) {  // LDRH, STRH, LDRSB, LDRSH
        const std::uint32_t offset = insn >> 22 & 1 ? (insn >> 4 & 0xF0) | (insn & 0xF) : m.get(insn & 0xF);
        const unsigned sh = insn >> 5 & 3;
        if (!is_load && sh != 1) return m.fail("a signed store");
        indexed(offset, ok, sh == 2 ? 1 : 2, sh != 1);
    } else if ((insn >> 25 & 7) == 4) {  // LDM, STM
        if (insn >> 22 & 1) return m.fail("LDM or STM of the user bank or with the CPSR restored");
        const std::uint16_t list = insn & 0xFFFF;
        const std::uint32_t n = static_cast<std::uint32_t>(std::popcount(list));
        const std::uint32_t lowest = up ? base + (pre ? 4 : 0) : base - 4 * n + (pre ? 0 : 4);
        ok = m.block(is_load, rn, list, lowest, writeback, up ? base + 4 * n : base - 4 * n, false);
    } else {
        return m.fail("not a load or store");
    }
    if (!ok) return m.fail("");
    return m.ok();
}

Arm7Step execute_thumb(std::uint32_t insn, Machine& m) {
    const unsigned rd = insn & 7, rb = insn >> 3 & 7, ro = insn >> 6 & 7;
    const unsigned imm5 = insn >> 6 & 0x1F;
    bool ok = false;
    if ((insn & 0xF200) == 0x5000) {  // LDR, STR, LDRB, STRB with a register offset
        const bool is_load = insn >> 11 & 1;
        ok = m.transfer(is_load, rd, m.r[rb] + m.r[ro], insn >> 10 & 1 ? 1 : 4, false, true);
    } else if ((insn & 0xF200) == 0x5200) {  // STRH, LDSB, LDRH, LDSH with a register offset
        const unsigned op = insn >> 10 & 3;
        ok = m.transfer(op != 0, rd, m.r[rb] + m.r[ro], op == 1 ? 1 : 2, op & 1, true);
    } else if ((insn & 0xE000) == 0x6000) {  // LDR, STR, LDRB, STRB with an immediate offset
        const bool byte = insn >> 12 & 1;
        ok = m.transfer(insn >> 11 & 1, rd, m.r[rb] + (byte ? imm5 : imm5 * 4), byte ? 1 : 4, false, true);
    } else if ((insn & 0xF000) == 0x8000) {  // LDRH, STRH with an immediate offset
        ok = m.transfer(insn >> 11 & 1, rd, m.r[rb] + imm5 * 2, 2, false, true);
    } else if ((insn & 0xF000) == 0x9000) {  // LDR, STR relative to SP
        ok = m.transfer(insn >> 11 & 1, insn >> 8 & 7, m.r[13] + (insn & 0xFF) * 4, 4, false, true);
    } else if ((insn & 0xF600) == 0xB400) {  // PUSH {..., LR}, POP {..., PC}
        const bool is_load = insn >> 11 & 1;
        std::uint16_t list = insn & 0xFF;
        if (insn >> 8 & 1) list |= is_load ? 1u << 15 : 1u << 14;
        const std::uint32_t n = static_cast<std::uint32_t>(std::popcount(list)), sp = m.r[13];
        ok = is_load ? m.block(true, 13, list, sp, true, sp + 4 * n, true)
                     : m.block(false, 13, list, sp - 4 * n, true, sp - 4 * n, true);
    } else if ((insn & 0xF000) == 0xC000) {  // STMIA, LDMIA with writeback
        const unsigned rn = insn >> 8 & 7;
        const std::uint16_t list = insn & 0xFF;
        const std::uint32_t n = static_cast<std::uint32_t>(std::popcount(list));
        ok = m.block(insn >> 11 & 1, rn, list, m.r[rn], true, m.r[rn] + 4 * n, true);
    } else {
        return m.fail("not a load or store");
    }
    if (!ok) return m.fail("");
    return m.ok();
}

}  // namespace

Arm7Step execute_unaligned(std::uint32_t insn, std::uint32_t pc, bool thumb, std::array<std::uint32_t, 15>& registers,
                           std::uint32_t cpsr, const AlignedMemory& memory) {
    Machine m{registers, pc, thumb ? 4u : 8u, memory, (cpsr >> 29 & 1) != 0, {}};
    m.step.next_pc = pc + (thumb ? 2 : 4);
    return thumb ? execute_thumb(insn & 0xFFFF, m) : execute_arm(insn, m);
}

}  // namespace emu

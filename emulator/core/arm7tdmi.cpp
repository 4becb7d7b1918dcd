/*
 * Sorts instruction words by whether the host must step in, and works out the stores of those it
 * makes itself. The classifiers look at the encoding alone; whether the condition passes is tested
 * later, in arm_store and unpredictable_load. The two store functions rely on a word already
 * classified as Store and skip the checks made there. They change neither memory nor registers:
 * the stores and the new base come back in the effect for the caller to apply.
 */
#include "core/arm7tdmi.hpp"

#include "core/arm_decode.hpp"

#include <bit>

namespace emu {
namespace {

constexpr std::uint32_t kPcStoreOffset = 12;  // the ARM7TDMI's stored PC: the instruction + 12
constexpr std::uint32_t kPcReadOffset = 8;    // the PC as an operand: the instruction + 8

std::string register_name(unsigned r) { return "r" + std::to_string(r); }

bool is_store_multiple(std::uint32_t insn) { return (insn & 0x0E100000) == 0x08000000; }
bool is_load_multiple(std::uint32_t insn) { return (insn & 0x0E100000) == 0x08100000; }
// STR, STRB: bits 27..26 = 01, L = 0; with a register offset, bit 4 set is undefined.
bool is_store_word_or_byte(std::uint32_t insn) {
    return (insn >> 26 & 3) == 1 && !(insn >> 20 & 1) && !((insn >> 25 & 1) && (insn >> 4 & 1));
}
// STRH: bits 27..25 = 000, L = 0, bits 7..4 = 1011.
bool is_store_halfword(std::uint32_t insn) { return (insn & 0x0E1000F0) == 0x000000B0; }

// The base in the list, after a lower register: stored once the write-back has happened.
bool base_stored_after_write_back(std::uint32_t list, unsigned base) {
    // The mask keeps the registers below the base. With r1 and r2 in the list (0b110), base r2
    // gives 0b110 & 0b011, not zero, so it is true; base r1 gives 0b110 & 0b001 = 0, so it is
    // false.
    return (list >> base & 1) && (list & ((1u << base) - 1));
}

}  // namespace

Arm7Instruction classify_arm(std::uint32_t insn) {
    // This test has to come first: the patterns below ignore bits 31..28 and would claim a
    // never-executed word.
    if (insn >> 28 == 0xF) return Arm7Instruction::Never;
    // 110 covers LDC and STC, 1110 covers CDP, MRC and MCR. 1111 is SWI, which stays Ordinary.
    if ((insn >> 25 & 7) == 6 || (insn >> 24 & 0xF) == 0xE) return Arm7Instruction::Coprocessor;
    const unsigned rn = insn >> 16 & 0xF, rd = insn >> 12 & 0xF;
    const std::uint32_t list = insn & 0xFFFF;
    const bool write_back = insn >> 21 & 1;
    if (is_store_multiple(insn) && list && rn != 15 &&
        ((list >> 15 & 1) || (write_back && base_stored_after_write_back(list, rn))))
        return Arm7Instruction::Store;
    // Unlike for STM, the base's place in the list does not matter here.
    if (is_load_multiple(insn) && rn != 15 && write_back && (list >> rn & 1)) return Arm7Instruction::UnpredictableLoad;
    if ((is_store_word_or_byte(insn) || is_store_halfword(insn)) && rd == 15 && rn != 15) return Arm7Instruction::Store;
    return Arm7Instruction::Ordinary;
}

Arm7Instruction classify_thumb(std::uint16_t insn) {
    // STMIA Rb!, {list}: bits 15..11 = 11000.
    if ((insn & 0xF800) == 0xC000 && base_stored_after_write_back(insn & 0xFFu, insn >> 8 & 7))
        return Arm7Instruction::Store;
    return Arm7Instruction::Ordinary;
}

// The store-multiple test is needed because bit 22 means something else in other encodings, such
// as a byte transfer in STRB.
bool stores_user_bank(std::uint32_t insn) { return is_store_multiple(insn) && (insn >> 22 & 1); }

Arm7StoreEffect arm_store(std::uint32_t insn, std::uint32_t at, const CoreRegisters& r) {
    Arm7StoreEffect e;
    if (!condition_passes(insn >> 28, r.cpsr)) return e;
    e.executes = true;
    // The array ends at r14, so r15 must be answered from the instruction's address.
    const auto reg = [&](unsigned n) { return n == 15 ? at + kPcReadOffset : r.current[n]; };
    const unsigned rn = insn >> 16 & 0xF;
    const bool pre = insn >> 24 & 1, up = insn >> 23 & 1, write_back = insn >> 21 & 1;
    const std::uint32_t base = reg(rn);
    if (is_store_multiple(insn)) {
        const std::uint32_t list = insn & 0xFFFF;
        const bool user = insn >> 22 & 1;
        const unsigned n = static_cast<unsigned>(std::popcount(list));
        const std::uint32_t new_base = up ? base + 4 * n : base - 4 * n;
        // The lowest register goes to the lowest address in both directions, so a descending
        // transfer starts at its bottom. STMDB from 0x1000 with three registers starts at 0x1000 -
        // 12 = 0xFF4 and ends at 0xFFC; STMDA starts at 0xFF8 and ends at 0x1000.
        std::uint32_t address = up ? base + (pre ? 4 : 0) : base - 4 * n + (pre ? 0 : 4);
        const bool new_base_stored = write_back && base_stored_after_write_back(list, rn);
        for (unsigned i = 0; i < 16; ++i) {
            if (!(list >> i & 1)) continue;
            // The order of the cases matters: r15 is in neither array, and the written-back base
            // takes precedence over the user bank's copy of that register.
            std::uint32_t value = i == 15                      ? at + kPcStoreOffset
                                  : i == rn && new_base_stored ? new_base
                                  : user && i >= 8             ? r.user_high[i - 8]
                                                               : r.current[i];
            e.stores[e.count++] = {address, value, 4};
            address += 4;
        }
        if (write_back) e.write_back = {{rn, new_base}};
        if (new_base_stored)
            e.unpredictable = "STM with write-back stores its base " + register_name(rn) +
                              " after a lower register: an ARM7TDMI stores the written-back base";
        else if (user && write_back)
            e.unpredictable = "STM of the user registers with write-back: an ARM7TDMI writes back the current mode's " +
                              register_name(rn);
        return e;
    }
    std::uint32_t offset = 0;
    unsigned size = 4;
    if (is_store_halfword(insn)) {
        // The immediate is split: bits 11..8 are its high half, bits 3..0 its low half, so 1 and 2
        // there give 0x12.
        offset = insn >> 22 & 1 ? (insn >> 4 & 0xF0) | (insn & 0xF) : reg(insn & 0xF);
        size = 2;
        e.unpredictable = "STRH of the PC: an ARM7TDMI stores the low half of the instruction's address + 12";
    } else {
        offset = insn >> 25 & 1 ? immediate_shift(reg(insn & 0xF), insn >> 5 & 3, insn >> 7 & 0x1F, r.cpsr >> 29 & 1)
                                : insn & 0xFFF;
        if (insn >> 22 & 1) {
            size = 1;
            e.unpredictable = "STRB of the PC: an ARM7TDMI stores the low byte of the instruction's address + 12";
        }
    }
    const std::uint32_t moved = up ? base + offset : base - offset;
    // Single stores are classified as Store only when rd is r15, so the value is the PC without a
    // look at rd.
    const std::uint32_t value = at + kPcStoreOffset;
    // A word skips the mask because shifting a 32-bit value by 32 is undefined. For an instruction
    // at 0x8000 the value is 0x800C, of which STRB keeps 0x0C.
    e.stores[e.count++] = {pre ? moved : base, size == 4 ? value : value & ((1u << (8 * size)) - 1), size};
    // Post-indexed forms write the base back whatever bit 21 says.
    if (!pre || write_back) e.write_back = {{rn, moved}};
    return e;
}

// The address goes unused, since an 8-bit list cannot name r15, and Thumb's STMIA has no condition
// to test. With rb = r1, base 0x2000 and r0 and r1 in the list, r0 goes to 0x2000 and the new base
// 0x2008 to 0x2004.
Arm7StoreEffect thumb_store(std::uint16_t insn, std::uint32_t, const CoreRegisters& r) {
    Arm7StoreEffect e;
    e.executes = true;
    const unsigned rb = insn >> 8 & 7;
    const std::uint32_t list = insn & 0xFFu;
    const std::uint32_t base = r.current[rb];
    const std::uint32_t new_base = base + 4 * static_cast<std::uint32_t>(std::popcount(list));
    std::uint32_t address = base;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(list >> i & 1)) continue;
        e.stores[e.count++] = {address, i == rb ? new_base : r.current[i], 4};
        address += 4;
    }
    e.write_back = {{rb, new_base}};
    e.unpredictable = "STMIA stores its base " + register_name(rb) +
                      " after a lower register: an ARM7TDMI stores the written-back base";
    return e;
}

std::uint32_t thumb_bl_first_half_lr(std::uint16_t insn, std::uint32_t at) {
    // The left shift puts bit 10 of the instruction in the sign bit and drops the opcode; the
    // arithmetic right shift then leaves the 11-bit field, sign-extended, times 0x1000. A field of
    // 0x7FF gives -0x1000, so at 0x8000 LR becomes 0x7004.
    const auto high = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::uint32_t{insn} << 21) >> 9);
    return at + 4 + high;
}

std::string unpredictable_load(std::uint32_t insn, std::uint32_t cpsr) {
    if (!condition_passes(insn >> 28, cpsr)) return {};
    return "LDM with write-back loads its base " + register_name(insn >> 16 & 0xF) +
           ": an ARM7TDMI keeps the loaded value";
}

}  // namespace emu

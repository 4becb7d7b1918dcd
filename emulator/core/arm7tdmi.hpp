// Where this chip's ARM7TDMI and the engine's ARMv4T core (a TI925T: an ARM9-class core with a
// system-control coprocessor, whose stores of the PC run a cycle earlier) part ways, and what
// the ARM7TDMI does there, as its technical reference describes it. The processor finds these
// instructions when the engine translates code, stops the engine at each of them and performs
// them itself; every other instruction runs in the engine untouched.
//
// - Coprocessor instructions (CDP, MRC, MCR, LDC, STC, any coprocessor number): the S3C44B0X's
//   ARM7TDMI has no coprocessor (the chip sets its cache through SYSCFG), so each one whose
//   condition passes takes the undefined-instruction exception. The engine's core answers p15.
// - A stored PC (STR, STRB or STRH of r15, STM with r15 in its list) is the instruction's address
//   + 12; the engine's core stores + 8. STRB and STRH of r15 are unpredictable in the
//   architecture.
// - STM with write-back and its base in the list, not as the lowest register: the ARM7TDMI
//   writes the base back at the end of the transfer's first cycle, so the base as stored is the
//   written-back one; the engine's core stores the old one. The architecture leaves that value
//   unpredictable (the base as the lowest register stores its old value, on both). Thumb's
//   STMIA the same.
// - LDM with write-back and its base in the list: on both the loaded value wins over the
//   written-back one, so the engine runs it; the architecture leaves the base unpredictable.
// - The NV condition (bits 31..28 = 1111): the ARM7TDMI never executes the instruction, whatever
//   it is, and goes on to the next; the engine's core takes every one as undefined. ARM
//   deprecates the encoding (later cores give it instructions of their own), so each one that
//   runs is reported with the unpredictable cases.
// Every unpredictable case is reported where it runs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace emu {

enum class Arm7Instruction : std::uint8_t {
    Ordinary,           // the engine's core does what the ARM7TDMI does
    Coprocessor,        // undefined on this chip
    Store,              // the host makes its stores
    UnpredictableLoad,  // the engine runs it; it is reported
    Never,              // the NV condition: passed over, and reported
};

Arm7Instruction classify_arm(std::uint32_t insn);
Arm7Instruction classify_thumb(std::uint16_t insn);
// Whether a store of this kind stores user-mode registers (STM with ^): the host reads them.
bool stores_user_bank(std::uint32_t insn);

// The registers an instruction finds: r0..r14 of the current mode, r8..r14 of the user mode
// (for a store of the user bank), and the CPSR.
struct CoreRegisters {
    std::array<std::uint32_t, 15> current{};
    std::array<std::uint32_t, 7> user_high{};
    std::uint32_t cpsr = 0;
};

struct Arm7Store {
    std::uint32_t address;  // as the instruction computes it (the memory drops the low bits)
    std::uint32_t value;
    unsigned size;  // bytes
};

// What a Store instruction does on the ARM7TDMI: nothing when its condition fails; otherwise
// its stores in the order it makes them, the base register's new value, and what the
// architecture leaves unpredictable about it (empty when nothing).
struct Arm7StoreEffect {
    bool executes = false;
    std::array<Arm7Store, 16> stores{};
    unsigned count = 0;
    std::optional<std::pair<unsigned, std::uint32_t>> write_back;  // register, value
    std::string unpredictable;
};

Arm7StoreEffect arm_store(std::uint32_t insn, std::uint32_t at, const CoreRegisters& r);
Arm7StoreEffect thumb_store(std::uint16_t insn, std::uint32_t at, const CoreRegisters& r);

// For an UnpredictableLoad whose condition passes, what to report; empty when it fails.
std::string unpredictable_load(std::uint32_t insn, std::uint32_t cpsr);

// What a Never instruction's report says.
inline constexpr const char* kNeverExecuted =
    "the NV condition, deprecated: an ARM7TDMI never executes the instruction (later cores give the encoding other "
    "instructions)";

// Thumb's BL is two instructions on the ARMv4T: the first half (bits 15..11 = 11110) sets LR to
// its address + 4 + the offset's high part, the second branches. The engine runs the pair as
// one; where the processor single-steps, it performs the first half itself, so that a step is
// one instruction, as on the ARM7TDMI.
inline bool is_thumb_bl_first_half(std::uint16_t insn) { return (insn & 0xF800) == 0xF000; }
std::uint32_t thumb_bl_first_half_lr(std::uint16_t insn, std::uint32_t at);

}  // namespace emu

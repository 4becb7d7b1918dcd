/*
 * Maps one flat register numbering onto the processor's current and banked registers, and carries
 * a debugger's writes to registers and memory. Names, reads and writes all go by the same number,
 * with the banked table consulted past the current mode's registers. A write first changes the
 * board and then signals it through the board's debugger_wrote hooks; a refused write returns
 * false and signals nothing.
 */
#include "front/debugger/debugger_access.hpp"

#include <cstring>

namespace emu {
namespace {

constexpr std::string_view kNames[kGdbRegisterCount] = {"r0", "r1",  "r2",  "r3",  "r4", "r5", "r6", "r7",   "r8",
                                                        "r9", "r10", "r11", "r12", "sp", "lr", "pc", "cpsr", "spsr"};

struct BankedRegister {
    std::string_view name;
    Mode mode;
    Reg reg;
};
// The position here is the register number less kGdbRegisterCount: sp_usr is 18 and spsr_und is
// 39. Reordering rows renumbers the registers.
constexpr BankedRegister kBanked[kGdbBankedCount] = {
    {"sp_usr", kUsr, Reg::Sp},     {"lr_usr", kUsr, Reg::Lr},     {"r8_fiq", kFiq, Reg::R8},
    {"r9_fiq", kFiq, Reg::R9},     {"r10_fiq", kFiq, Reg::R10},   {"r11_fiq", kFiq, Reg::R11},
    {"r12_fiq", kFiq, Reg::R12},   {"sp_fiq", kFiq, Reg::Sp},     {"lr_fiq", kFiq, Reg::Lr},
    {"sp_irq", kIrq, Reg::Sp},     {"lr_irq", kIrq, Reg::Lr},     {"sp_svc", kSvc, Reg::Sp},
    {"lr_svc", kSvc, Reg::Lr},     {"sp_abt", kAbt, Reg::Sp},     {"lr_abt", kAbt, Reg::Lr},
    {"sp_und", kUnd, Reg::Sp},     {"lr_und", kUnd, Reg::Lr},     {"spsr_fiq", kFiq, Reg::Spsr},
    {"spsr_irq", kIrq, Reg::Spsr}, {"spsr_svc", kSvc, Reg::Spsr}, {"spsr_abt", kAbt, Reg::Spsr},
    {"spsr_und", kUnd, Reg::Spsr},
};

const BankedRegister* banked(unsigned n) {
    return n >= kGdbRegisterCount && n < kGdbAllRegisterCount ? &kBanked[n - kGdbRegisterCount] : nullptr;
}

bool has_spsr(const Cpu& cpu) {
    std::uint32_t mode = cpu.cpsr() & 0x1F;
    return mode != kUsr && mode != kSys;
}

}  // namespace

bool processor_mode(std::uint32_t cpsr) { return valid_mode(cpsr); }

std::string_view debugger_register_name(unsigned n) {
    if (n < kGdbRegisterCount) return kNames[n];
    if (const BankedRegister* b = banked(n)) return b->name;
    return {};
}

std::optional<unsigned> debugger_register_number(std::string_view name) {
    // An empty name finds nothing, since every number in this range has a name.
    for (unsigned n = 0; n < kGdbAllRegisterCount; ++n)
        if (debugger_register_name(n) == name) return n;
    return std::nullopt;
}

std::optional<std::uint32_t> read_debugger_register(const Board& board, unsigned n) {
    const Cpu& cpu = board.cpu;
    if (n < kGdbPc) return cpu.reg(static_cast<Reg>(n));
    if (n == kGdbPc) return cpu.pc();
    if (n == kGdbCpsr) return cpu.cpsr();
    // In user and system mode this falls through; banked() gives null for 17 too, so the result is
    // nullopt.
    if (n == kGdbSpsr && has_spsr(cpu)) return cpu.reg(Reg::Spsr);
    if (const BankedRegister* b = banked(n)) return cpu.banked_reg(b->mode, b->reg);
    return std::nullopt;
}

bool write_debugger_register(Board& board, unsigned n, std::uint32_t value) {
    Cpu& cpu = board.cpu;
    if (n < kGdbPc) cpu.set_reg(static_cast<Reg>(n), value);
    else if (n == kGdbPc) cpu.set_pc(value);
    else if (n == kGdbCpsr && processor_mode(value))
        cpu.set_cpsr(value);  // a mode change swaps in that mode's banked registers
    else if (n == kGdbSpsr && has_spsr(cpu)) cpu.set_reg(Reg::Spsr, value);
    else if (const BankedRegister* b = banked(n)) cpu.set_banked_reg(b->mode, b->reg, value);
    else return false;
    board.debugger_wrote_register(n, value);
    return true;
}

bool write_debugger_memory(Board& board, std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // Nothing to write counts as done, with no signal; it also keeps zero out of the modulo below.
    if (length == 0) return true;
    if (std::uint8_t* target = board.cpu.host_pointer(address, length)) {
        std::memcpy(target, bytes.data(), length);
        board.cpu.invalidate_code(address, length);
        board.debugger_wrote_memory(address, bytes);
        return true;
    }
    // A device access must be naturally aligned: 4 bytes at 0x1002 are refused, as the remainder
    // is 2.
    if ((length != 1 && length != 2 && length != 4) || address % length || !board.bus.decodes(address)) return false;
    std::uint32_t value = 0;
    // The lowest address holds the lowest byte: 78 56 34 12 becomes 0x12345678.
    for (std::uint32_t i = 0; i < length; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    {
        // The inner block ends this object's life right after the bus write, before the hook below
        // is called.
        Diagnostics::Initiator by(board.diagnostics, "the debugger");
        board.bus.write(address, value, length);
    }
    board.debugger_wrote_memory(address, bytes);
    return true;
}

}  // namespace emu

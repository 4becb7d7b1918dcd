#include "board/host_call.hpp"

#include <unicorn/unicorn.h>

#include <stdexcept>

namespace emu {

void begin_host_call(Board& board, std::uint32_t address, std::initializer_list<std::uint32_t> args) {
    static constexpr int kArgRegs[4] = {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2, UC_ARM_REG_R3};
    if (args.size() > 4) throw std::invalid_argument("a host call takes at most four word arguments");
    Cpu& cpu = board.cpu;
    // Supervisor mode, keeping whatever IRQ state the firmware has set.
    cpu.set_cpsr((cpu.cpsr() & ~0x1Fu) | kSvc);
    cpu.set_reg(UC_ARM_REG_SP, BootStacks::kSvc);
    int i = 0;
    for (std::uint32_t a : args) cpu.set_reg(kArgRegs[i++], a);
    cpu.set_reg(UC_ARM_REG_LR, kHaltAddress);
    cpu.set_pc(address);
}

std::optional<std::uint32_t> finish_host_call(Board& board, Time limit) {
    if (board.run_for(limit) != Board::Outcome::Halted) return std::nullopt;
    return board.cpu.reg(UC_ARM_REG_R0);
}

}  // namespace emu

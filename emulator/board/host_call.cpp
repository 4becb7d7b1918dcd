#include "board/host_call.hpp"

#include <stdexcept>

namespace emu {

void begin_host_call(Board& board, std::uint32_t address, std::initializer_list<std::uint32_t> args) {
    static constexpr Reg kArgRegs[4] = {Reg::R0, Reg::R1, Reg::R2, Reg::R3};
    if (args.size() > 4) throw std::invalid_argument("a host call takes at most four word arguments");
    Cpu& cpu = board.cpu;
    // Supervisor mode, keeping whatever IRQ state the firmware has set, in the state the
    // address's bit 0 says (ARM for the image's functions), whatever the processor ran last.
    cpu.set_cpsr((cpu.cpsr() & ~(0x1Fu | kCpsrT)) | kSvc | (address & 1 ? kCpsrT : 0));
    cpu.set_reg(Reg::Sp, BootStacks::kSvc);
    int i = 0;
    for (std::uint32_t a : args) cpu.set_reg(kArgRegs[i++], a);
    cpu.set_reg(Reg::Lr, kHaltAddress);
    cpu.set_pc(address & ~1u);
}

std::optional<std::uint32_t> finish_host_call(Board& board, Time limit) {
    if (board.run_for(limit) != Board::Outcome::Halted) return std::nullopt;
    return board.cpu.reg(Reg::R0);
}

}  // namespace emu

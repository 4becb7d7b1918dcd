// The debugger's view of the processor's registers and its writes to the board, shared by the
// GDB stub and the script commands that replay a recorded debugger session.
#pragma once

#include "board/board.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

// r0-r12, sp, lr (Reg numbers them the same), pc, cpsr as GDB's core feature names them, then
// the current mode's SPSR: the registers of the 'g' packet. Then every mode's own registers by
// the names OpenOCD gives an ARM7's (sp_usr, lr_usr, r8_fiq..r12_fiq, sp_fiq, lr_fiq, sp_irq,
// lr_irq, sp_svc, ..., spsr_fiq, ..., spsr_und), which the debugger asks for one by one: a
// script written for the probe, such as load.gdb setting each mode's stack, runs here as it is.
inline constexpr unsigned kGdbPc = 15, kGdbCpsr = 16, kGdbSpsr = 17, kGdbRegisterCount = 18;
inline constexpr unsigned kGdbBankedCount = 22, kGdbAllRegisterCount = kGdbRegisterCount + kGdbBankedCount;

// "r0".."r12", "sp", "lr", "pc", "cpsr", "spsr", then the banked names, and back.
std::string_view debugger_register_name(unsigned n);
std::optional<unsigned> debugger_register_number(std::string_view name);

// The mode field of a CPSR value names one of the seven processor modes.
bool processor_mode(std::uint32_t cpsr);

// nullopt where the register does not exist now (the current SPSR in user and system mode).
std::optional<std::uint32_t> read_debugger_register(const Board& board, unsigned n);
// False for a register that does not exist now, and for a CPSR of no processor mode.
bool write_debugger_register(Board& board, unsigned n, std::uint32_t value);

// SDRAM and the internal SRAM take the bytes as they are (translations of code there are
// dropped: the debugger may be loading or patching it); a device register takes one access
// of the written width through its model, as the processor's store would go, a write the chip
// refuses being reported as the debugger's. False where neither is.
bool write_debugger_memory(Board& board, std::uint32_t address, const std::vector<std::uint8_t>& bytes);

}  // namespace emu

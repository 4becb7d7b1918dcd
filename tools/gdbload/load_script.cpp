#include "load_script.hpp"

#include "boot_memory.h"
#include "core/address_range.hpp"
#include "firmware_map.hpp"

#include <cstdio>
#include <filesystem>

namespace gdbload {
namespace {

using emu::hex_address;

struct Register {
    std::uint32_t address;
    std::uint32_t value;
    const char* why;
};

// What our boot program sets before it loads (firmware/boot/boot_memory.h), the firmware never
// does: the clock first, because the refresh count is for 64 MHz and the clock a reset leaves
// is not certain, then the memory controller for SDRAM in bank 6 (16 bits wide) and the
// seven-segment latch (bank 1) and keypad (bank 3), 8 bits wide. BWSCON keeps the bits the
// pins set (bank 0's width, the endianness).
// clang-format off
constexpr Register kClock[] = {
    {emu::fw::LOCKTIME, BOOT_LOCKTIME, "LOCKTIME: the PLL's lock time, 4095 crystal cycles"},
    {emu::fw::PLLCON, BOOT_PLLCON, "PLLCON: 64 MHz from the 8 MHz crystal"},
};
// clang-format on
constexpr Register kBwscon = {emu::fw::BWSCON, BOOT_BWSCON, "BWSCON: bank 6 16 bits wide, banks 1 to 5 8 bits wide"};
// clang-format off
constexpr Register kMemoryController[] = {
    {emu::fw::BANKCON1, BOOT_BANKCON1, "BANKCON1: the latch, 2-clock set-up and hold around a 10-clock strobe"},
    {emu::fw::BANKCON3, BOOT_BANKCON3, "BANKCON3: the keypad, the same"},
    {emu::fw::BANKCON6, BOOT_BANKCON6, "BANKCON6: SDRAM, RAS to CAS 3 clocks, 8-bit column address"},
    {emu::fw::REFRESH, BOOT_REFRESH, "REFRESH: on, auto refresh, row cycle 7 clocks, a row every 7.8 us"},
    {emu::fw::BANKSIZE, BOOT_BANKSIZE, "BANKSIZE: SCLK only during accesses, banks 6 and 7 mapped 8 MB each"},
    {emu::fw::MRSRB6, BOOT_MRSRB6, "MRSRB6: CAS latency 2 clocks, burst length 1"},
};
// clang-format on

struct Stack {
    const char* banked_sp;  // the probe's name for the mode's own stack pointer
    std::uint32_t sp;
    const char* mode;
};

// Each mode's stack as our boot program sets it, by the names OpenOCD gives an ARM7's banked
// registers: each is reached without the probe switching modes (what `set $cpsr` then `set $sp`
// would rely on). User mode's stack pointer is system mode's.
constexpr Stack kStacks[] = {
    {"sp_fiq", BOOT_STACK_FIQ, "FIQ"},
    {"sp_irq", BOOT_STACK_IRQ, "IRQ"},
    {"sp_abt", BOOT_STACK_ABT, "abort"},
    {"sp_und", BOOT_STACK_UND, "undefined instruction"},
    {"sp_usr", BOOT_STACK_SYS, "system and user"},
    {"sp_svc", BOOT_STACK_SVC, "supervisor"},
};

std::string set_line(const Register& r) {
    return std::string("# ") + r.why + "\nset *(unsigned int *) " + hex_address(r.address) + " = " +
           hex_address(r.value) + "\n";
}

}  // namespace

std::string load_script(const std::vector<emu::MemoryImage>& images, const std::string& manifest_dir) {
    std::string s;
    s += "# Loads the kiosk onto an Embest S3CEV40 through a JTAG probe and starts it at main.\n"
         "# Made by kiosk-gdbload from manifest.txt. Run it from this folder while OpenOCD serves the\n"
         "# probe on its GDB port 3333:\n"
         "#   gdb-multiarch -x load.gdb\n"
         "set confirm off\n"
         "set pagination off\n"
         "target extended-remote :3333\n"
         "monitor reset halt\n"
         "# The watchdog runs from reset and would restart the board in the middle of the load.\n"
         "set *(unsigned int *) " +
         hex_address(emu::fw::WTCON) + " = 0\n";
    for (const Register& r : kClock) s += set_line(r);
    const std::string bwscon = "*(unsigned int *) " + hex_address(kBwscon.address);
    s += std::string("# ") + kBwscon.why + "\nset " + bwscon + " = (" + bwscon + " & " + hex_address(BOOT_BWSCON_PINS) +
         ") | " + hex_address(kBwscon.value) + "\n";
    for (const Register& r : kMemoryController) s += set_line(r);
    s += "# The memory images, each at its address.\n";
    for (const emu::MemoryImage& image : images) {
        std::string file = image.file.lexically_relative(manifest_dir).generic_string();
        if (file.empty() || file.rfind("..", 0) == 0) file = image.file.generic_string();
        s += "restore " + file + " binary " + hex_address(image.address) + "\n";
    }
    s += "# The image's sections at their addresses, then its zero-initialised data cleared.\n"
         "file kiosk.elf\n"
         "load\n"
         "set $word = (unsigned int *) &_bss_start\n"
         "while $word < (unsigned int *) &_bss_end\n"
         "  set *$word = 0\n"
         "  set $word = $word + 1\n"
         "end\n";
    for (const Stack& st : kStacks)
        s += std::string("# The ") + st.mode + " stack.\nset $" + st.banked_sp + " = " + hex_address(st.sp) + "\n";
    s += "# Supervisor mode, IRQ and FIQ masked: start at main.\n"
         "set $cpsr = " +
         hex_address(BOOT_MODE_SVC) +
         "\n"
         "set $pc = main\n"
         "continue\n";
    return s;
}

}  // namespace gdbload

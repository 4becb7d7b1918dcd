#include "load_script.hpp"

#include "board/board.hpp"

#include <cstdio>
#include <filesystem>

namespace gdbload {
namespace {

struct Register {
    std::uint32_t address;
    std::uint32_t value;
    const char* why;
};

// The memory controller as the board's boot program leaves it (the firmware never writes it):
// SDRAM in bank 6, 8 MB, 16 bits wide; the seven-segment latch (bank 1) and the keypad (bank 3)
// 8 bits wide. The refresh count gives 7.8 us at 64 MHz and stays within the SDRAM's 15.6 us
// at the 51.2 MHz the PLL runs at from reset, before sys_init raises it.
constexpr Register kMemoryController[] = {
    {emu::fw::BWSCON, 0x01000000, "BWSCON: bank 6 16 bits wide, banks 1 and 3 8 bits wide"},
    {emu::fw::BANKCON6, 0x00018004, "BANKCON6: SDRAM, RAS to CAS 3 clocks, 8-bit column address"},
    {emu::fw::REFRESH, 0x009C060E, "REFRESH: on, auto refresh, precharge 3 clocks, row cycle 7 clocks, count 1550"},
    {emu::fw::BANKSIZE, 0x00000016, "BANKSIZE: SCLK only during accesses, banks 6 and 7 mapped 8 MB each"},
    {emu::fw::MRSRB6, 0x00000020, "MRSRB6: CAS latency 2 clocks, burst length 1"},
};

struct Stack {
    std::uint32_t cpsr;
    std::uint32_t sp;
    const char* mode;
};

// Each mode's stack as the emulated boot program sets it, IRQ and FIQ masked; supervisor last,
// the mode main is entered in.
constexpr Stack kStacks[] = {
    {0xD1, emu::BootStacks::kFiq, "FIQ"},       {0xD2, emu::BootStacks::kIrq, "IRQ"},
    {0xD7, emu::BootStacks::kAbt, "abort"},     {0xDB, emu::BootStacks::kUnd, "undefined instruction"},
    {0xDF, emu::BootStacks::kSys, "system"},    {0xD3, emu::BootStacks::kSvc, "supervisor"},
};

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
         "set *(unsigned int *) " + emu::hex_address(emu::fw::WTCON) + " = 0\n";
    for (const Register& r : kMemoryController)
        s += std::string("# ") + r.why + "\nset *(unsigned int *) " + emu::hex_address(r.address) + " = " + emu::hex_address(r.value) + "\n";
    s += "# The memory images, each at its address.\n";
    for (const emu::MemoryImage& image : images) {
        std::string file = image.file.lexically_relative(manifest_dir).generic_string();
        if (file.empty() || file.rfind("..", 0) == 0) file = image.file.generic_string();
        s += "restore " + file + " binary " + emu::hex_address(image.address) + "\n";
    }
    s += "# The image's sections at their addresses, then its zero-initialised data cleared.\n"
         "file kiosk.elf\n"
         "load\n"
         "set $word = (unsigned int *) &_bss_start\n"
         "while $word < (unsigned int *) &_bss_end\n"
         "  set *$word = 0\n"
         "  set $word = $word + 1\n"
         "end\n";
    for (const Stack& st : kStacks) {
        s += std::string("# The ") + st.mode + " stack.\n";
        s += "set $cpsr = " + emu::hex_address(st.cpsr) + "\nset $sp = " + emu::hex_address(st.sp) + "\n";
    }
    s += "# Supervisor mode, IRQ and FIQ masked: start at main.\n"
         "set $pc = main\n"
         "continue\n";
    return s;
}

}  // namespace gdbload

// How the boot program reports: lines on UART0 while it loads, and when it must stop, a last
// line and the LED blink code for ever. Assembly in the flash that needs no stack, so that it
// also works when SDRAM does not.
#ifndef BOOT_REPORT_H
#define BOOT_REPORT_H

#include "common_types.h"

// The loader's C++ runs in SDRAM, far from the flash: the calls go through a register.
extern "C" {
// Sends the zero-terminated `text` on UART0 (set up by the reset code at 115200 8N1).
__attribute__((long_call)) void boot_puts(const char *text);
// Sends "\n*** BOOT STOPPED: ", `reason`, the blink code and a line feed, then blinks the code
// on the LEDs (boot_memory.h) until the next reset.
[[noreturn]] __attribute__((long_call)) void boot_halt(uint32 flashes, const char *reason);
}

#endif

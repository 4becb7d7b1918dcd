// The loader: every piece of the flash image in its place in SDRAM and checked, before the
// kiosk starts.
#ifndef LOADER_H
#define LOADER_H

#include "common_types.h"

extern "C" {
// Unpacks and checks every piece the flash image's table lists, reporting each on UART0, and
// returns the address of main. Stops the boot (boot_halt) instead at the first fault, naming
// it; it never returns an address that was not checked to lie in a piece that was.
uint32 boot_load(void);
}

#endif

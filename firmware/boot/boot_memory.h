// What the resident boot program leaves set up before the kiosk's main runs, as plain numbers:
// the boot program's assembly, its C++ and the host's tools (the JTAG load script, the flash
// packer) all read these same values. Preprocessor definitions only, so that assembly can
// include it.
#ifndef BOOT_MEMORY_H
#define BOOT_MEMORY_H

// The PLL at 64 MHz from the 8 MHz crystal, the values sys_init writes again later:
// m = 0x38 + 8 = 64, p = 2 + 2 = 4, s = 1, Fout = 64 x 8 MHz / (4 x 2). The boot program sets
// it first because the clock it finds is not certain (the crystal, or the PLL's reset setting,
// depending on the part) and both the UART divisor and the SDRAM refresh count depend on it.
#define BOOT_LOCKTIME 0xFFF  // 4095 crystal cycles, 512 us: also the SDRAM's power-up wait
#define BOOT_PLLCON   0x38021
#define BOOT_MCLK     64000000

// Memory controller, for 8 MB of SDRAM in bank 6 (one 16-bit part, 4 banks x 4096 rows x 256
// columns), the seven-segment latch in bank 1 and the keypad's row buffer in bank 3, 8 bits
// wide each. Bank 0 (the flash) keeps its reset timing: the width comes from the OM pins and
// the slowest access works with any flash part; only the vectors and the first steps of the
// boot run from it.
//
// BWSCON: bank 6 16 bits wide (DW6 = 01), banks 1 to 5 and 7 8 bits wide, no wait pins. Bits
// 2..0 (bank 0's width and the endianness) are the pins' and are kept as read.
#define BOOT_BWSCON      0x01000000
#define BOOT_BWSCON_PINS 0x00000007
// BANKCON1, BANKCON3: the latch and the buffer are HC logic (tens of ns). Two clocks (31 ns)
// of address set-up, chip-select set-up, chip-select hold and address hold around a 10-clock
// (156 ns) strobe leave a wide margin; at a few accesses per key scan the cost is nil.
// Tacs = Tcos = Tcoh = Tah = 10 (2 clocks), Tacc = 110 (10 clocks), Tacp = 00, PMC = 00.
#define BOOT_BANKCON1 0x000056A0
#define BOOT_BANKCON3 0x000056A0
// BANKCON6: SDRAM (MT = 11), RAS-to-CAS 3 clocks (47 ns, parts need 20 to 30), 8-bit column.
#define BOOT_BANKCON6 0x00018004
// REFRESH: on, auto refresh, precharge Trp = 01, row cycle Trc = 11 (7 clocks, 109 ns, parts
// need about 70), count 1550: a row every (2048 - 1550 + 1) / 64 MHz = 7.8 us, twice as
// often as the 4096 rows in 64 ms need, so a slower clock still keeps the data.
#define BOOT_REFRESH 0x009C060E
// BANKSIZE: SCLK only during accesses, banks 6 and 7 mapped 8 MB each.
#define BOOT_BANKSIZE 0x00000016
// MRSRB6: CAS latency 2 clocks (a 15.6 ns clock is slower than the CL2 minimum of any part
// rated for 66 MHz or more), burst length 1.
#define BOOT_MRSRB6 0x00000020
// The first SDRAM access waits for eight refresh cycles after the set-up: 6400 rounds of a
// two-instruction loop are at least 100 us at 64 MHz however fast the loop runs.
#define BOOT_SDRAM_SETTLE_ROUNDS 6400

// Stacks, one per mode (tops; each grows down), below the RAM vector slots at 0x0C7FFF00.
// main runs on the supervisor stack, which the speech engine needs about 4 KB of.
#define BOOT_STACK_FIQ 0x0C7FFF00
#define BOOT_STACK_UND 0x0C7FFE00
#define BOOT_STACK_ABT 0x0C7FFD00
#define BOOT_STACK_IRQ 0x0C7FFC00
#define BOOT_STACK_SYS 0x0C7FF000
#define BOOT_STACK_SVC 0x0C7FE000

// SDRAM as the boot program divides it. The loader runs from the bottom 64 KB (nothing of
// the kiosk's lies below 0x0C100000); memory images may lie anywhere from there up to the
// stacks' 64 KB (the supervisor stack's 56 KB, the others and the slots above it).
#define BOOT_WORK_START 0x0C000000
#define BOOT_WORK_END   0x0C010000
#define BOOT_LOAD_START 0x0C010000
#define BOOT_LOAD_END   0x0C7F0000

// Processor modes with IRQ and FIQ masked (CPSR control field).
#define BOOT_MODE_FIQ 0xD1
#define BOOT_MODE_IRQ 0xD2
#define BOOT_MODE_SVC 0xD3
#define BOOT_MODE_ABT 0xD7
#define BOOT_MODE_UND 0xDB
#define BOOT_MODE_SYS 0xDF

// The LED blink codes of a stopped boot: the left LED flashes this many times, again and
// again, while the right LED stays lit.
#define BOOT_BLINK_MAIN_RETURNED 0  // the kiosk's main returned
#define BOOT_BLINK_SDRAM         1  // SDRAM does not keep what is written to it
#define BOOT_BLINK_TABLE         2  // no usable flash image table
#define BOOT_BLINK_EXCEPTION     3  // an exception in the boot program itself
#define BOOT_BLINK_NO_HANDLER    4  // an exception through a RAM vector slot that holds no handler
#define BOOT_BLINK_FIRST_PIECE   5  // piece n of the table (from 0): 5 + n flashes

#endif

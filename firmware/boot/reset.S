// From reset to main: clock, UART0, memory controller, a check that SDRAM answers, the stacks,
// then the loader (loader.cpp), which runs from SDRAM, and the kiosk's main.
//
// What this asks of the hardware, in order (values in boot_memory.h):
//  1. CPSR: supervisor, IRQ and FIQ masked, also when entered by a jump to 0 rather than a reset.
//  2. WTCON <- 0. The watchdog runs from reset (0x8000 counts of 2064 clocks: 1 s at 64 MHz,
//     8 s at the crystal's 8 MHz) and the load takes about two seconds. Feeding it from the
//     unpacking loops would buy nothing: sys_init stops it as its first step anyway, and a
//     stopped boot must go on showing its blink code rather than restart for ever.
//  3. LOCKTIME <- 0xFFF, PLLCON <- 0x38021: 64 MHz.
//  4. CLKCON |= the timer, UART0 and port clocks (bits 3, 8, 10; on already after a reset).
//  5. UART0 (boot_report.S): PCONE bits 3..2 <- 10 (TxD0), UFCON0 <- 1, UMCON0 <- 0,
//     ULCON0 <- 3, UBRDIV0 <- 33, UCON0 <- 5; then UTXH0 written as words while UFSTAT0 bit 9
//     (transmit FIFO full) reads 0.
//  6. BWSCON <- (BWSCON & 7) | 0x01000000, then BANKCON1, BANKCON3, BANKCON6, REFRESH,
//     BANKSIZE, MRSRB6, each one word write in that order. Nothing reads or writes SDRAM
//     before MRSRB6 is written and 6400 rounds of a two-instruction loop have run.
//  7. SDRAM check: a word at each of 0x0C000004, 0x0C000008, 0x0C000010 .. 0x0C400000 (one
//     per address line), then at 0x0C000000, all read back: an address line that sticks or a
//     bus width that does not match aliases or garbles one of them.
//  8. The stack pointer of each mode, then the loader's code copied to 0x0C000000 and run:
//     it reads the flash image's table at 0x4000 and the pieces after it, writes the pieces to
//     their SDRAM addresses and reads them back for their CRC-32.
//  9. UTRSTAT0 polled until bit 2 (transmitter empty) is set: sys_init's port set-up takes
//     PE1 away from the UART for a moment, which would cut a character still being sent.
// 10. main entered in supervisor mode, IRQ and FIQ masked, on the supervisor stack, with the
//     link register pointing at a report that main returned.
// A stop (boot_report.S) also writes PDATB and PCONB bits 9 and 10 (the LEDs), TCFG0 bits
// 15..8, TCFG1 bits 15..12, TCNTB3 and TCON bits 19..16, and polls TCNTO3.
// Nothing else is touched: not the interrupt controller (a reset leaves every source masked;
// the vectors only read INTCON and I_ISPR), not the real-time clock, not the cache (SYSCFG),
// not the other banks' settings, not the other port pins.
#include "boot_asm.h"

#define CLKCON_BOOT_BLOCKS ((1 << 3) | (1 << 8) | (1 << 10))  // TIMER, UART0, GPIO (power.h)
#define UTRSTAT_TX_EMPTY 0x4
#define SDRAM_PATTERN 0x5AA5C33C  // each test word is its address XOR this

    .syntax unified
    .arm
    .section .flash_text, "ax"
    .global reset
reset:
    msr cpsr_c, #BOOT_MODE_SVC

    ldr r0, =WTCON
    mov r1, #0
    str r1, [r0]

    ldr r0, =LOCKTIME
    ldr r1, =BOOT_LOCKTIME
    str r1, [r0]
    ldr r0, =PLLCON
    ldr r1, =BOOT_PLLCON
    str r1, [r0]

    ldr r0, =CLKCON
    ldr r1, [r0]
    ldr r2, =CLKCON_BOOT_BLOCKS
    orr r1, r1, r2
    str r1, [r0]

    bl boot_uart_init

    ldr r0, =BWSCON
    ldr r1, [r0]
    and r1, r1, #BOOT_BWSCON_PINS
    orr r1, r1, #BOOT_BWSCON
    str r1, [r0]
    adr r2, memory_setup
1:  ldmia r2!, {r0, r1}
    cmp r0, #0
    strne r1, [r0]
    bne 1b

    ldr r0, =BOOT_SDRAM_SETTLE_ROUNDS
2:  subs r0, r0, #1
    bne 2b

    ldr r0, =RAM_START_ADDRESS
    ldr r3, =SDRAM_PATTERN
    mov r1, #4
3:  eor r2, r1, r3
    str r2, [r0, r1]
    mov r1, r1, lsl #1
    cmp r1, #RAM_SIZE
    blo 3b
    str r3, [r0]
    mov r1, #4
4:  ldr r2, [r0, r1]
    eor r2, r2, r1
    cmp r2, r3
    bne sdram_fails
    mov r1, r1, lsl #1
    cmp r1, #RAM_SIZE
    blo 4b
    ldr r2, [r0]
    cmp r2, r3
    bne sdram_fails

    msr cpsr_c, #BOOT_MODE_FIQ
    ldr sp, =BOOT_STACK_FIQ
    msr cpsr_c, #BOOT_MODE_IRQ
    ldr sp, =BOOT_STACK_IRQ
    msr cpsr_c, #BOOT_MODE_ABT
    ldr sp, =BOOT_STACK_ABT
    msr cpsr_c, #BOOT_MODE_UND
    ldr sp, =BOOT_STACK_UND
    msr cpsr_c, #BOOT_MODE_SYS
    ldr sp, =BOOT_STACK_SYS
    msr cpsr_c, #BOOT_MODE_SVC
    ldr sp, =BOOT_STACK_SVC

    // The loader runs from SDRAM: from bank 0 at its reset timing each instruction would
    // take two 14-clock flash reads.
    ldr r0, =_loader_load
    ldr r1, =_loader_start
    ldr r2, =_loader_end
5:  cmp r1, r2
    ldrlo r3, [r0], #4
    strlo r3, [r1], #4
    blo 5b

    ldr r3, =boot_load
    mov lr, pc
    bx r3
    mov r4, r0  // main, inside a piece that has been checked

    ldr r0, =UTRSTAT0
6:  ldr r1, [r0]
    tst r1, #UTRSTAT_TX_EMPTY
    beq 6b

    ldr sp, =BOOT_STACK_SVC
    ldr lr, =main_returned
    bx r4

// The boot program is in charge again: the kiosk's interrupts, which sys_init may have
// enabled, must not reach handlers that expect the kiosk running.
main_returned:
    msr cpsr_c, #BOOT_MODE_SVC
    mov r0, #BOOT_BLINK_MAIN_RETURNED
    ldr r1, =main_returned_text
    b boot_halt

sdram_fails:
    mov r0, #BOOT_BLINK_SDRAM
    ldr r1, =sdram_text
    b boot_halt

// (register, value) pairs after BWSCON, in the order they are written; 0 ends them.
    .align 2
memory_setup:
    .word BANKCON1, BOOT_BANKCON1
    .word BANKCON3, BOOT_BANKCON3
    .word BANKCON6, BOOT_BANKCON6
    .word REFRESH,  BOOT_REFRESH
    .word BANKSIZE, BOOT_BANKSIZE
    .word MRSRB6,   BOOT_MRSRB6
    .word 0, 0

    .ltorg

    .section .flash_rodata, "a"
main_returned_text:
    .asciz "the kiosk's main returned [blink code 0]"
sdram_text:
    .asciz "SDRAM does not keep what is written to it (bank 6, 8 MB, 16 bits wide): check the memory controller's settings in firmware/boot/boot_memory.h against the board's SDRAM [blink code 1]"

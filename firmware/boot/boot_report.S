// UART0 and the LEDs for the boot program, without a stack (boot_report.h): everything here
// runs from the flash and keeps its state in registers, so it also reports an SDRAM that does
// not work.
#include "boot_asm.h"

// The firmware's own divisor for the same clock and rate (uart0_init), so the line rate does
// not change when the kiosk takes UART0 over: 64 MHz / 16 / 115200 - 1 = 33.
#define UART0_DIVISOR (BOOT_MCLK / 16 / UART0_BAUD_RATE - 1)
#define UFSTAT_TX_FULL 0x200
#define PCONE_PE1_MASK 0xC  // PE1: 10 = TxD0
#define PCONE_PE1_TXD0 0x8

#define LED_LEFT  0x200  // PB9, lit while low
#define LED_RIGHT 0x400  // PB10

// Timer 3 one-shot in 0.1 ms counts, as the firmware's stopwatch: 64 MHz / (199 + 1) / 32.
// The blink code is timed by it rather than by a loop, whose pace would depend on the
// flash's wait states.
#define TCFG0_TIMER3_PRESCALER (199 << 8)
#define TCFG1_TIMER3_DIV_32    (4 << 12)
#define TCON_TIMER3_MASK   0xF0000
#define TCON_TIMER3_START  0x10000
#define TCON_TIMER3_UPDATE 0x20000
#define FLASH_COUNTS 2500   // 0.25 s lit, 0.25 s dark
#define PAUSE_COUNTS 15000  // 1.5 s between rounds

    .syntax unified
    .arm
    .section .flash_text, "ax"

// UART0 at 115200 bit/s, 8N1, FIFOs on, polled, on PE1 (TxD0) only: the boot program never
// reads. Leaf; r0, r1.
    .global boot_uart_init
    .type boot_uart_init, %function
boot_uart_init:
    ldr r0, =PCONE
    ldr r1, [r0]
    bic r1, r1, #PCONE_PE1_MASK
    orr r1, r1, #PCONE_PE1_TXD0
    str r1, [r0]
    ldr r0, =UFCON0
    mov r1, #1
    str r1, [r0]
    ldr r0, =UMCON0
    mov r1, #0
    str r1, [r0]
    ldr r0, =ULCON0
    mov r1, #3
    str r1, [r0]
    ldr r0, =UBRDIV0
    mov r1, #UART0_DIVISOR
    str r1, [r0]
    ldr r0, =UCON0
    mov r1, #5
    str r1, [r0]
    bx lr
    .size boot_uart_init, . - boot_uart_init

// The byte in r1, once the transmit FIFO has room. Leaf; r2, r3.
    .type uart_putc, %function
uart_putc:
    ldr r2, =UFSTAT0
1:  ldr r3, [r2]
    tst r3, #UFSTAT_TX_FULL
    bne 1b
    ldr r2, =UTXH0
    str r1, [r2]
    bx lr
    .size uart_putc, . - uart_putc

// boot_puts(text): r0-r3 and r12, as any call may.
    .global boot_puts
    .type boot_puts, %function
boot_puts:
    mov r12, lr
1:  ldrb r1, [r0], #1
    cmp r1, #0
    bxeq r12
    bl uart_putc
    b 1b
    .size boot_puts, . - boot_puts

// "0x" and the eight hexadecimal digits of r0. r0-r3, r11 and r12.
    .type boot_puthex, %function
boot_puthex:
    mov r12, lr
    mov r11, r0
    mov r1, #'0'
    bl uart_putc
    mov r1, #'x'
    bl uart_putc
    mov r0, #8
1:  mov r11, r11, ror #28                   // the next digit down into bits 3..0
    and r1, r11, #0xF
    cmp r1, #10
    addlo r1, r1, #'0'
    addhs r1, r1, #('a' - 10)
    bl uart_putc
    subs r0, r0, #1
    bne 1b
    bx r12
    .size boot_puthex, . - boot_puthex

// Waits r0 counts of timer 3. Leaf; r0-r3.
    .type timer3_wait, %function
timer3_wait:
    ldr r1, =TCNTB3
    str r0, [r1]
    ldr r1, =TCON
    ldr r2, [r1]
    bic r2, r2, #TCON_TIMER3_MASK
    orr r3, r2, #TCON_TIMER3_UPDATE  // the count into the counter
    str r3, [r1]
    orr r3, r2, #TCON_TIMER3_START   // then run it once, no reload
    str r3, [r1]
    ldr r1, =TCNTO3
1:  ldr r2, [r1]
    cmp r2, #0
    beq 1b                           // until the update shows
2:  ldr r2, [r1]
    cmp r2, #0
    bne 2b                           // until it has run out
    bx lr
    .size timer3_wait, . - timer3_wait

// boot_halt(flashes, reason): never returns, so it keeps what it needs in r4-r6.
    .global boot_halt
    .type boot_halt, %function
boot_halt:
    mov r4, r0
    mov r5, r1
    ldr r0, =stopped_text
    bl boot_puts
    mov r0, r5
    bl boot_puts
    ldr r0, =line_end
    bl boot_puts
    b blink_for_ever
    .size boot_halt, . - boot_halt

// An exception that stops the board (vectors.S): r4 the blink code (below 10), r5 the
// exception's name, r6 its pc, r7 the RAM slot it went through, 0 for one of the boot
// program's own. Needs no memory but the flash and, for a slot, SDRAM; never returns. The
// exception may have come before the reset code set UART0 up: it is set up again.
    .global boot_exception_stop
    .type boot_exception_stop, %function
boot_exception_stop:
    mrs r0, cpsr
    orr r0, r0, #I_BIT_F_BIT                // nothing interrupts the stop
    msr cpsr_c, r0
    bl boot_uart_init
    ldr r0, =stopped_text
    bl boot_puts
    mov r0, r5
    bl boot_puts
    ldr r0, =at_pc_text
    bl boot_puts
    mov r0, r6
    bl boot_puthex
    cmp r7, #0
    bne 1f
    ldr r0, =in_boot_text
    bl boot_puts
    b 2f
1:  ldr r0, =slot_text
    bl boot_puts
    ldr r0, =slot_names
    and r1, r7, #0xFF                       // the slot's offset: they lie from 0x0C7FFF00 to 0x0C7FFF84
    add r0, r0, r1, lsl #2                  // 16 bytes a name, 4 bytes a slot
    bl boot_puts
    ldr r0, =slot_address_text
    bl boot_puts
    mov r0, r7
    bl boot_puthex
    ldr r0, =holds_text
    bl boot_puts
    ldr r0, [r7]
    bl boot_puthex
    ldr r0, =no_handler_text
    bl boot_puts
2:  ldr r0, =blink_code_text
    bl boot_puts
    add r1, r4, #'0'
    bl uart_putc
    ldr r0, =code_end_text
    bl boot_puts
    .size boot_exception_stop, . - boot_exception_stop

// The blink code r4, until the next reset.
blink_for_ever:
    // The right LED lit, the left one dark, both pins outputs (PB9 and PB10 drive nGCS4 and
    // nGCS5 from reset, which nothing on this board uses).
    ldr r6, =PDATB
    ldr r1, [r6]
    orr r1, r1, #LED_LEFT
    bic r1, r1, #LED_RIGHT
    str r1, [r6]
    ldr r0, =PCONB
    ldr r1, [r0]
    bic r1, r1, #(LED_LEFT | LED_RIGHT)
    str r1, [r0]

    ldr r0, =TCFG0
    ldr r1, [r0]
    bic r1, r1, #0xFF00
    orr r1, r1, #TCFG0_TIMER3_PRESCALER
    str r1, [r0]
    ldr r0, =TCFG1
    ldr r1, [r0]
    bic r1, r1, #0xF000
    orr r1, r1, #TCFG1_TIMER3_DIV_32
    str r1, [r0]

round:
    mov r5, r4
1:  cmp r5, #0
    beq 2f
    ldr r1, [r6]
    bic r1, r1, #LED_LEFT
    str r1, [r6]
    ldr r0, =FLASH_COUNTS
    bl timer3_wait
    ldr r1, [r6]
    orr r1, r1, #LED_LEFT
    str r1, [r6]
    ldr r0, =FLASH_COUNTS
    bl timer3_wait
    sub r5, r5, #1
    b 1b
2:  ldr r0, =PAUSE_COUNTS
    bl timer3_wait
    b round

    .ltorg

    .section .flash_rodata, "a"
stopped_text:
    .asciz "\n*** BOOT STOPPED: "
line_end:
    .asciz "\n"
at_pc_text:
    .asciz " at pc "
in_boot_text:
    .asciz " while the boot program ran: write flash.bin again; if this repeats, check the flash and the SDRAM"
slot_text:
    .asciz ": its RAM vector slot "
slot_address_text:
    .asciz " ("
holds_text:
    .asciz ") holds "
no_handler_text:
    .asciz ", which is no handler (a handler lies word-aligned in SDRAM or the internal SRAM)"
blink_code_text:
    .asciz " [blink code "
code_end_text:
    .asciz "]\n"

// The RAM vector slots by their names in s3cev40.h, one every 16 bytes, in address order.
    .balign 16
slot_names:
    .asciz "pISR_RESET"
    .balign 16
    .asciz "pISR_UNDEF"
    .balign 16
    .asciz "pISR_SWI"
    .balign 16
    .asciz "pISR_PABORT"
    .balign 16
    .asciz "pISR_DABORT"
    .balign 16
    .asciz "the unused slot"
    .balign 16
    .asciz "pISR_IRQ"
    .balign 16
    .asciz "pISR_FIQ"
    .balign 16
    .asciz "pISR_ADC"
    .balign 16
    .asciz "pISR_RTC"
    .balign 16
    .asciz "pISR_UTXD1"
    .balign 16
    .asciz "pISR_UTXD0"
    .balign 16
    .asciz "pISR_SIO"
    .balign 16
    .asciz "pISR_IIC"
    .balign 16
    .asciz "pISR_URXD1"
    .balign 16
    .asciz "pISR_URXD0"
    .balign 16
    .asciz "pISR_TIMER5"
    .balign 16
    .asciz "pISR_TIMER4"
    .balign 16
    .asciz "pISR_TIMER3"
    .balign 16
    .asciz "pISR_TIMER2"
    .balign 16
    .asciz "pISR_TIMER1"
    .balign 16
    .asciz "pISR_TIMER0"
    .balign 16
    .asciz "pISR_UERR01"
    .balign 16
    .asciz "pISR_WDT"
    .balign 16
    .asciz "pISR_BDMA1"
    .balign 16
    .asciz "pISR_BDMA0"
    .balign 16
    .asciz "pISR_ZDMA1"
    .balign 16
    .asciz "pISR_ZDMA0"
    .balign 16
    .asciz "pISR_TICK"
    .balign 16
    .asciz "pISR_PB"
    .balign 16
    .asciz "pISR_ETHERNET"
    .balign 16
    .asciz "pISR_TS"
    .balign 16
    .asciz "pISR_KEYPAD"
    .balign 16
    .asciz "pISR_USB"
    .balign 16
    .if BOOT_BLINK_EXCEPTION > 9 || BOOT_BLINK_NO_HANDLER > 9
    .error "the exception stops print their blink code as one digit"
    .endif

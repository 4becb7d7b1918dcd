// The processor's exception vectors and the interrupt controller's vectored entries, at
// address 0 of the flash. Every exception and interrupt goes on through its RAM vector slot
// (s3cev40.h), which the firmware fills and may change at any time, with every register, the
// flags and the mode as the exception entry left them: the handler's own exit then resumes
// the interrupted code.
//
// Until the boot program has handed over to main its slots hold whatever SDRAM held at
// power-up, if SDRAM answers at all, and no stack may be usable: an exception that comes from
// the boot program's own code (its return address in the flash or in the loader's work area in
// SDRAM, where the kiosk never runs) stops the board instead, naming the exception and its
// PC (boot_report.S), without touching memory. After the hand-over a slot that holds no handler
// (a handler lies word-aligned in SDRAM or the internal SRAM: an empty slot, garbage or an
// address in the flash is none) stops the board the same way, naming the slot and what it holds,
// rather than jumping through it.
//
// Where the controller enters. In vectored mode (INTCON bit 2 = 0) the controller answers the
// processor's fetch at 0x18 with a branch to the vector of the source it serves, somewhere in
// the words from 0x20 up; which word belongs to which source is not known for certain. So the
// entry does not depend on it: each of the 56 words from 0x20 to 0xFC branches to one
// dispatcher, which asks the controller which source is in service (I_ISPR, one bit set) and
// jumps through that source's slot, 0x0C7FFF20 + 4 x its bit number. With no bit in service (a
// spurious request) it goes through pISR_IRQ, whose handler reports it. In non-vectored mode
// (bit 2 = 1) the IRQ exception's own vector at 0x18 runs, and goes through pISR_IRQ as any
// exception goes through its slot (the source served is in I_ISPR there too); a request the
// controller vectors as an FIQ (none does: the firmware makes every source an IRQ) goes through
// pISR_FIQ.
//
// The scratch. Reaching a slot's address needs registers, so each entry saves what it uses on
// the stack of the exception's mode (set by the reset code before the hand-over) and puts it
// all back, the stack pointer included, in the one instruction that jumps: nothing but those
// few words below the mode's stack pointer is written. The checks change the flags; they go
// back from the SPSR, where the exception entry copied them.
#include "boot_asm.h"

    .syntax unified
    .arm
    .section .vectors, "ax"
    .global _start
_start:
    b reset              // 0x00
    b undef_entry        // 0x04
    b swi_entry          // 0x08
    b pabort_entry       // 0x0C
    b dabort_entry       // 0x10
    b .                  // 0x14: an ARM7TDMI never enters here
    b irq_entry          // 0x18
    b fiq_entry          // 0x1C
    .rept 56
    b source_entry       // 0x20 .. 0xFC: wherever the controller's vectored mode enters
    .endr

    .section .flash_text, "ax"

// Goes to `label` when the exception came from the boot program's own code, by its return
// address: the flash, or the loader's work area in SDRAM. The flags only.
.macro if_from_the_boot_program label
    cmp lr, #ROM_SIZE
    blo \label
    sub lr, lr, #BOOT_WORK_START
    cmp lr, #(BOOT_WORK_END - BOOT_WORK_START)
    add lr, lr, #BOOT_WORK_START
    blo \label
.endm

// Goes to `label` when `reg` holds no handler: not word-aligned in SDRAM or the internal SRAM.
// The flags only; `reg` as it was.
.macro if_no_handler reg, label
    tst \reg, #3
    bne \label
    sub \reg, \reg, #RAM_START_ADDRESS
    cmp \reg, #RAM_SIZE
    add \reg, \reg, #RAM_START_ADDRESS
    blo 2f
    sub \reg, \reg, #SP_START_ADDRESS
    cmp \reg, #INTERNAL_SRAM_SIZE
    add \reg, \reg, #SP_START_ADDRESS
    bhs \label
2:
.endm

// Stops the board for the exception `name`, the instruction at the return address less
// `lr_offset`: the boot program's own (slot 0), or one whose slot holds no handler.
.macro stop_for name, lr_offset, blink, slot
    ldr r5, =\name
    sub r6, lr, #\lr_offset
    mov r4, #\blink
    ldr r7, =\slot
    b boot_exception_stop
.endm

// An exception from the boot program, or one through the RAM slot at `slot`: r0 holds the
// handler's address for a moment, kept on the mode's stack below the word the jump takes the
// address from.
.macro exception_entry slot, name, lr_offset
    if_from_the_boot_program 1f
    sub sp, sp, #4
    stmfd sp!, {r0}
    ldr r0, =\slot
    ldr r0, [r0]
    if_no_handler r0, 3f
    str r0, [sp, #4]
    mrs r0, spsr
    msr cpsr_f, r0
    ldmfd sp!, {r0, pc}
1:  stop_for \name, \lr_offset, BOOT_BLINK_EXCEPTION, 0
3:  stop_for \name, \lr_offset, BOOT_BLINK_NO_HANDLER, \slot
.endm

undef_entry:
    exception_entry pISR_UNDEF, undef_name, 4
swi_entry:
    exception_entry pISR_SWI, swi_name, 4
pabort_entry:
    exception_entry pISR_PABORT, pabort_name, 4
dabort_entry:
    exception_entry pISR_DABORT, dabort_name, 8
fiq_entry:
    exception_entry pISR_FIQ, fiq_name, 4

// The IRQ entries keep r0-r2 and the handler's address on the IRQ stack (four words).
irq_entry:
    if_from_the_boot_program interrupt_in_boot
    sub sp, sp, #4
    stmfd sp!, {r0-r2}
    ldr r0, =INTCON
    ldr r0, [r0]
    tst r0, #INTCON_NOT_VECTORED
    ldrne r1, =pISR_IRQ
    bne jump_through_r1
    b by_service_register      // vectored mode, yet entered here: find the source all the same

source_entry:
    if_from_the_boot_program interrupt_in_boot
    sub sp, sp, #4
    stmfd sp!, {r0-r2}
    mrs r0, cpsr
    and r0, r0, #MODE_MASK
    cmp r0, #MODE_FIQ
    ldreq r1, =pISR_FIQ
    beq jump_through_r1

by_service_register:
    ldr r0, =I_ISPR
    ldr r0, [r0]
    rsb r1, r0, #0
    and r0, r0, r1             // the lowest bit in service alone (the controller sets one)
    cmp r0, #0
    ldreq r1, =pISR_IRQ        // none in service: a spurious request
    beq jump_through_r1
    cmp r0, #(1 << 26)
    ldrhs r1, =pISR_IRQ        // no source has a bit this high
    bhs jump_through_r1
    // The bit's number n, by halving: the slot is ISR_SOURCE_SLOTS + 4 n.
    ldr r1, =ISR_SOURCE_SLOTS
    cmp r0, #0x10000
    addhs r1, r1, #(16 * 4)
    movhs r0, r0, lsr #16
    cmp r0, #0x100
    addhs r1, r1, #(8 * 4)
    movhs r0, r0, lsr #8
    cmp r0, #0x10
    addhs r1, r1, #(4 * 4)
    movhs r0, r0, lsr #4
    cmp r0, #0x4
    addhs r1, r1, #(2 * 4)
    movhs r0, r0, lsr #2
    cmp r0, #0x2
    addhs r1, r1, #4

// r1: the slot. Its handler's address goes into the word above the saved registers, the
// flags go back, and one load restores r0-r2 and the stack pointer and jumps.
jump_through_r1:
    mov r0, r1
    ldr r1, [r1]
    if_no_handler r1, interrupt_without_handler
    str r1, [sp, #12]
    mrs r2, spsr
    msr cpsr_f, r2
    ldmfd sp!, {r0-r2, pc}

// An interrupt, IRQ or FIQ by the mode it entered: in the boot program (r7 = 0), or through
// the slot in r0 that holds no handler.
interrupt_in_boot:
    mov r0, #0
    mov r4, #BOOT_BLINK_EXCEPTION
    b 1f
interrupt_without_handler:
    mov r4, #BOOT_BLINK_NO_HANDLER
1:  mov r7, r0
    sub r6, lr, #4
    mrs r0, cpsr
    and r0, r0, #MODE_MASK
    cmp r0, #MODE_FIQ
    ldreq r5, =fiq_name
    ldrne r5, =irq_name
    b boot_exception_stop

    .ltorg

    .section .flash_rodata, "a"
undef_name:  .asciz "undefined instruction"
swi_name:    .asciz "software interrupt"
pabort_name: .asciz "prefetch abort"
dabort_name: .asciz "data abort"
irq_name:    .asciz "IRQ"
fiq_name:    .asciz "FIQ"

// The processor's exception vectors and the interrupt controller's vectored entries, at
// address 0 of the flash. Every exception and interrupt goes on through its RAM vector slot
// (s3cev40.h), which the firmware fills and may change at any time, with every register, the
// flags and the mode as the exception entry left them: the handler's own exit then resumes
// the interrupted code.
//
// Where the controller enters. In vectored mode (INTCON bit 2 = 0) the controller answers the
// processor's fetch at 0x18 with a branch to the vector of the source it serves, somewhere in
// the words from 0x20 up; which word belongs to which source is not known for certain. So the
// entry does not depend on it: each of the 56 words from 0x20 to 0xFC branches to one
// dispatcher, which asks the controller which source is in service (I_ISPR, one bit set) and
// jumps through that source's slot, 0x0C7FFF20 + 4 x its bit number. With no bit in service (a
// spurious request) it goes through pISR_IRQ, whose handler reports it. In non-vectored mode
// (bit 2 = 1) the IRQ exception's own vector at 0x18 runs, and goes through pISR_IRQ as any
// exception goes through its slot; a request the controller vectors as an FIQ (none does: the
// firmware makes every source an IRQ) goes through pISR_FIQ.
//
// The scratch. Reaching a slot's address needs registers, so each entry saves what it uses on
// the stack of the exception's mode (set by the reset code before anything can be taken) and
// puts it all back, the stack pointer included, in the one instruction that jumps: nothing
// but those few words below the mode's stack pointer is written.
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

// Jumps through the RAM slot at `slot`: r0 holds the handler's address for a moment, kept on
// the mode's stack below the word the jump takes the address from. No flag changes.
.macro through_slot slot
    sub sp, sp, #4
    stmfd sp!, {r0}
    ldr r0, =\slot
    ldr r0, [r0]
    str r0, [sp, #4]
    ldmfd sp!, {r0, pc}
.endm

undef_entry:
    through_slot pISR_UNDEF
swi_entry:
    through_slot pISR_SWI
pabort_entry:
    through_slot pISR_PABORT
dabort_entry:
    through_slot pISR_DABORT
fiq_entry:
    through_slot pISR_FIQ

// The IRQ entries keep r0-r2 and the handler's address on the IRQ stack (four words): r2 holds
// the CPSR as the entry left it, whose flags the search below changes and which go back
// before the jump.
irq_entry:
    sub sp, sp, #4
    stmfd sp!, {r0-r2}
    mrs r2, cpsr
    ldr r0, =INTCON
    ldr r0, [r0]
    tst r0, #INTCON_NOT_VECTORED
    ldrne r1, =pISR_IRQ
    bne jump_through_r1
    b by_service_register      // vectored mode, yet entered here: find the source all the same

source_entry:
    sub sp, sp, #4
    stmfd sp!, {r0-r2}
    mrs r2, cpsr
    and r0, r2, #MODE_MASK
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
    ldr r1, [r1]
    str r1, [sp, #12]
    msr cpsr_f, r2
    ldmfd sp!, {r0-r2, pc}

    .ltorg

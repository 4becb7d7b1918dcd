// What this chip's ARM7TDMI does where the engine's ARMv4T core differs, one case a function.
// The test calls each with r0 = a buffer of words (the buffer's words after it, in r1 when a
// case needs a second one) and reads what it returns in r0, what it left in the buffer, and
// what the undefined-instruction handler saw. Each case's instruction has a global label,
// CASE_at, so that the test knows the addresses a stored PC is made of.
    .syntax unified
    .arm
    .text

    .global guest_start
guest_start:
    bx lr

// Entered in undefined mode through pISR_UNDEF: counts the exception, keeps the address of the
// instruction and the mode it came from, and returns past the instruction.
    .global undef_handler
undef_handler:
    stmfd sp!, {r0, r1}
    ldr r0, =undefined_taken
    ldr r1, [r0]
    add r1, r1, #1
    str r1, [r0]
    sub r1, lr, #4
    str r1, [r0, #4]          // undefined_at
    mrs r1, spsr
    str r1, [r0, #8]          // undefined_from
    ldmfd sp!, {r0, r1}
    movs pc, lr

// A coprocessor instruction with r1 = the buffer: each takes the exception and changes nothing,
// r0 and r1 included; the buffer's first word gets r1 as it is afterwards.
.macro coprocessor name, instruction:vararg
    .global \name
\name:
    mov r1, r0
    .global \name\()_at
\name\()_at:
    \instruction
    str r1, [r1]
    bx lr
.endm

    coprocessor cdp_p1, cdp p1, 0, c0, c0, c0, 0
    coprocessor mrc_p15_id, mrc p15, 0, r0, c0, c0, 0
    coprocessor mcr_p15_control, mcr p15, 0, r0, c1, c0, 0
    coprocessor ldc_p5, ldc p5, c2, [r1]
    coprocessor stc_p14_write_back, stc p14, c3, [r1, #4]!
    coprocessor mrc_p10, mrc p10, 7, r0, c1, c0, 0
    coprocessor mcr_p0, mcr p0, 1, r1, c2, c3, 4

// A coprocessor instruction whose condition fails does nothing at all.
    .global mrc_condition_fails
mrc_condition_fails:
    mov r1, r0
    cmp r0, r0
    .global mrc_condition_fails_at
mrc_condition_fails_at:
    mrcne p15, 0, r0, c0, c0, 0
    str r1, [r1]
    bx lr

// Stores of the PC, into the buffer.
    .global str_pc
str_pc:
    .global str_pc_at
str_pc_at:
    str pc, [r0]
    bx lr

    .global strb_pc
strb_pc:
    mov r1, #0
    str r1, [r0, #4]
    .global strb_pc_at
strb_pc_at:
    .inst 0xE5C0F005          // strb pc, [r0, #5]: unpredictable, refused by the assembler
    bx lr

// Post-indexed, then pre-indexed with write-back: r0 ends 3 words on.
    .global str_pc_write_back
str_pc_write_back:
    .global str_pc_post_index_at
str_pc_post_index_at:
    str pc, [r0], #8
    .global str_pc_write_back_at
str_pc_write_back_at:
    str pc, [r0, #4]!
    bx lr

    .global strh_pc
strh_pc:
    mov r1, #0
    str r1, [r0]
    .global strh_pc_at
strh_pc_at:
    .inst 0xE1C0F0B2          // strh pc, [r0, #2]: unpredictable, refused by the assembler
    bx lr

    .global stm_pc
stm_pc:
    mov r1, #0x11
    .global stm_pc_at
stm_pc_at:
    stmia r0, {r1, pc}
    bx lr

// STMDB with write-back, as a push of the PC: r0 ends 3 words back.
    .global push_pc
push_pc:
    add r0, r0, #12
    mov r1, #0x22
    mov r2, #0x33
    .global push_pc_at
push_pc_at:
    stmdb r0!, {r1, r2, pc}
    bx lr

// The condition fails: nothing is stored.
    .global str_pc_condition_fails
str_pc_condition_fails:
    mov r1, #0
    str r1, [r0]
    cmp r0, r0
    strne pc, [r0]
    bx lr

// STM with write-back and the base in the list: after a lower register the written-back base is
// stored, as the lowest the old one. Each returns the base as it ends.
    .global stmia_base_second
stmia_base_second:
    mov r1, r0
    mov r0, #0x55
    .global stmia_base_second_at
stmia_base_second_at:
    .inst 0xE8A10003          // stmia r1!, {r0, r1}
    mov r0, r1
    bx lr

    .global stmia_base_first
stmia_base_first:
    mov r2, #0x66
    stmia r0!, {r0, r2}
    bx lr

    .global stmdb_base_middle
stmdb_base_middle:
    add r2, r0, #12
    mov r1, #0x77
    mov r3, #0x88
    .global stmdb_base_middle_at
stmdb_base_middle_at:
    .inst 0xE922000E          // stmdb r2!, {r1, r2, r3}
    mov r0, r2
    bx lr

// LDM with write-back and the base in the list: the loaded value wins. The buffer holds
// 0xA1, 0xB2 first; returns r1.
    .global ldmia_base_loaded
ldmia_base_loaded:
    mov r1, r0
    .global ldmia_base_loaded_at
ldmia_base_loaded_at:
    .inst 0xE8B10003          // ldmia r1!, {r0, r1}
    mov r0, r1
    bx lr

// Thumb's STMIA the same as the ARM one.
    .global thumb_stmia_base_second
thumb_stmia_base_second:
    adr r12, 1f + 1
    bx r12
    .thumb
1:  movs r1, r0
    movs r0, #0x5A
    .global thumb_stmia_base_second_at
thumb_stmia_base_second_at:
    .inst.n 0xC103            // stmia r1!, {r0, r1}
    movs r0, r1
    bx lr
    .arm

// The NV condition: each is passed over, whatever instruction it would be on a later core or
// the engine's (which takes it as undefined); r0, r1 and the buffer stay as they were.
.macro never name, instruction
    .global \name
\name:
    mov r1, r0
    .global \name\()_at
\name\()_at:
    .inst \instruction
    bx lr
.endm

    never nv_mov, 0xF3A00001          // movnv r0, #1
    never nv_str, 0xF5810000          // strnv r0, [r1]
    never nv_branch, 0xFA000010       // bnv (BLX on an ARMv5)
    never nv_coprocessor, 0xFE110F10  // mrcnv p15, 0, r0, c1, c0 (MRC2 on an ARMv5)
    never nv_undefined, 0xF7F000F0    // the undefined-instruction space
    never nv_swi, 0xFF000000          // swinv 0

// Twelve instructions with the return, five of them the host's, and a misaligned load that ends
// its block early: each counts once.
    .global counted
counted:
    mov r1, r0
    str pc, [r1]
    cmp r0, r0
    mrcne p15, 0, r2, c0, c0, 0
    stmia r1, {r0, pc}
    add r2, r1, #8
    .inst 0xE8A20006          // stmia r2!, {r1, r2}
    str pc, [r1, #16]
    mov r0, r2
    ldr r3, [r1, #1]
    add r0, r0, #0
    bx lr

// Thumb code, 28 instructions with the return: each two bytes, BL two of them, blocks that
// repeat, one that an unaligned load ends early and one of the host's. Returns 0x20 + the
// rotated word at the buffer + 1; the buffer gets r0, the buffer + 8, then that sum.
    .global thumb_counted
thumb_counted:
    adr r12, 1f + 1           // 1 (ARM)
    bx r12                    // 2
    .thumb
1:  push {r4, lr}             // 3
    movs r1, r0               // 4
    movs r2, #3               // 5
    movs r3, #0               // 6
2:  adds r3, r3, r2           // 7, 10, 13
    subs r2, r2, #1           // 8, 11, 14
    bne 2b                    // 9, 12, 15
    bl thumb_leaf             // 16, 17
    adds r2, r1, #1           // 20
    ldr r4, [r2]              // 21: misaligned
    adds r3, r3, r4           // 22
    .inst.n 0xC103            // 23: stmia r1!, {r0, r1}, the host's
    str r3, [r1]              // 24
    movs r0, r3               // 25
    pop {r4}                  // 26
    pop {r3}                  // 27
    bx r3                     // 28

    .thumb_func
thumb_leaf:
    adds r3, r3, #0x1A        // 18: 6 + 0x1A = 0x20
    bx lr                     // 19
    .arm

    .ltorg

    .data
    .global undefined_taken, undefined_at, undefined_from
undefined_taken: .word 0
undefined_at:    .word 0
undefined_from:  .word 0

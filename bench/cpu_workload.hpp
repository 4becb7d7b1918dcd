// The CPU-bound workload the emulator is measured on against the bare engine: ARM code (built
// for an ARM7TDMI) that copies a kilobyte word by word and takes a bitwise CRC-32 of a buffer,
// a number of times. Loads, stores, shifts, conditional execution and short loops, and no
// device access: what computation in the firmware looks like, none of it idle.
//
//   workload(r0 = buffer, r1 = bytes, r2 = repeats) -> r0 = the CRC
#pragma once

#include <cstdint>

namespace bench {

inline constexpr std::uint32_t kWorkload[] = {
    0xE92D41F0,  //        push  {r4-r8, lr}
    0xE1A0C000,  //        mov   r12, r0
    0xE59F305C,  //        ldr   r3, poly
    0xE3E00000,  //        mvn   r0, #0
    0xE1A0400C,  // outer: mov   r4, r12
    0xE28C8A01,  //        add   r8, r12, #4096
    0xE3A05C01,  //        mov   r5, #256
    0xE4946004,  // copy:  ldr   r6, [r4], #4
    0xE4886004,  //        str   r6, [r8], #4
    0xE2555001,  //        subs  r5, r5, #1
    0x1AFFFFFB,  //        bne   copy
    0xE1A0400C,  //        mov   r4, r12
    0xE1A05001,  //        mov   r5, r1
    0xE4D46001,  // byte:  ldrb  r6, [r4], #1
    0xE0200006,  //        eor   r0, r0, r6
    0xE3A07008,  //        mov   r7, #8
    0xE1B000A0,  // bit:   movs  r0, r0, lsr #1
    0x20200003,  //        eorcs r0, r0, r3
    0xE2577001,  //        subs  r7, r7, #1
    0x1AFFFFFB,  //        bne   bit
    0xE2555001,  //        subs  r5, r5, #1
    0x1AFFFFF6,  //        bne   byte
    0xE2522001,  //        subs  r2, r2, #1
    0x1AFFFFEB,  //        bne   outer
    0xE1E00000,  //        mvn   r0, r0
    0xE8BD41F0,  //        pop   {r4-r8, lr}
    0xE12FFF1E,  //        bx    lr
    0xEDB88320,  // poly:  the CRC-32 polynomial, reversed
};

// Its buffer: 4 KB of data, then the kilobyte the copy writes.
inline constexpr std::uint32_t kWorkloadBytes = 4096;

}  // namespace bench

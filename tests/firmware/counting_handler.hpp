// Board tests that need an interrupt handler of their own: one is placed in scratch SDRAM as
// ARM code. It optionally calls one firmware function with one argument (as an application
// handler would, e.g. rtc_gettime into a record), counts its runs in a word, acknowledges its
// source in I_ISPC and returns from the IRQ, following the firmware's handler convention.
// Between calls the harness parks the processor, which takes no interrupt; idle_for() runs a
// main flow that does nothing but let them come.
#pragma once

#include "harness/board_fixture.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace boardtest {

struct CountingHandler {
    std::uint32_t entry = 0;    // what a driver stores in the slot
    std::uint32_t counter = 0;  // address of the run count
};

class HandlerTest : public BoardTest {
protected:
    CountingHandler place_handler(std::uint32_t ack_bit, std::uint32_t function = 0, std::uint32_t argument = 0) {
        constexpr std::uint32_t kIspc = emu::fw::I_ISPC;
        constexpr unsigned kCodeWords = 15;
        CountingHandler h;
        h.counter = scratch(4);
        h.entry = scratch((kCodeWords + 5) * 4);
        const std::uint32_t pool = h.entry + kCodeWords * 4;  // argument, function, counter, I_ISPC, bit
        auto ldr_literal = [&](unsigned rd, unsigned literal, unsigned at) {
            return 0xE59F0000u | (rd << 12) | (pool + 4 * literal - (h.entry + 4 * at + 8));
        };
        const std::vector<std::uint32_t> code = {
            0xE92D500F,             //  0 stmfd sp!, {r0-r3, r12, lr}
            ldr_literal(0, 0, 1),   //  1 ldr r0, =argument
            ldr_literal(12, 1, 2),  //  2 ldr r12, =function
            0xE35C0000,             //  3 cmp r12, #0
            0x11A0E00F,             //  4 movne lr, pc
            0x112FFF1C,             //  5 bxne r12
            ldr_literal(0, 2, 6),   //  6 ldr r0, =counter
            0xE5901000,             //  7 ldr r1, [r0]
            0xE2811001,             //  8 add r1, r1, #1
            0xE5801000,             //  9 str r1, [r0]
            ldr_literal(0, 3, 10),  // 10 ldr r0, =I_ISPC
            ldr_literal(1, 4, 11),  // 11 ldr r1, =bit
            0xE5801000,             // 12 str r1, [r0]
            0xE8BD500F,             // 13 ldmfd sp!, {r0-r3, r12, lr}
            0xE25EF004,             // 14 subs pc, lr, #4
            argument,
            function,
            h.counter,
            kIspc,
            ack_bit,
        };
        std::memcpy(board->cpu.host_pointer(h.entry, static_cast<std::uint32_t>(code.size() * 4)), code.data(),
                    code.size() * 4);
        return h;
    }
    std::uint32_t runs(const CountingHandler& h) { return peek32(h.counter); }

    // A handler that finds its source as a handler of the non-vectored mode or of the FIQ does:
    // it reads the register of the source served (`pending`: I_ISPR, F_ISPR), stores what it
    // read at `seen`, ends that service by writing it to `clear` (I_ISPC, F_ISPC), counts its
    // runs at `counter` and returns.
    struct SourceReadingHandler {
        std::uint32_t entry = 0, seen = 0, counter = 0;
    };
    SourceReadingHandler place_source_reading_handler(std::uint32_t pending, std::uint32_t clear) {
        SourceReadingHandler h;
        h.seen = scratch(4);
        h.counter = scratch(4);
        h.entry = scratch(17 * 4);
        const std::uint32_t pool = h.entry + 13 * 4;  // pending, clear, seen, counter
        auto ldr_literal = [&](unsigned rd, unsigned literal, unsigned at) {
            return 0xE59F0000u | (rd << 12) | (pool + 4 * literal - (h.entry + 4 * at + 8));
        };
        const std::uint32_t code[] = {
            0xE92D0003,            //  0 stmfd sp!, {r0, r1}
            ldr_literal(0, 0, 1),  //  1 ldr r0, =pending
            0xE5901000,            //  2 ldr r1, [r0]
            ldr_literal(0, 2, 3),  //  3 ldr r0, =seen
            0xE5801000,            //  4 str r1, [r0]
            ldr_literal(0, 1, 5),  //  5 ldr r0, =clear
            0xE5801000,            //  6 str r1, [r0]      the source it read, ended
            ldr_literal(0, 3, 7),  //  7 ldr r0, =counter
            0xE5901000,            //  8 ldr r1, [r0]
            0xE2811001,            //  9 add r1, r1, #1
            0xE5801000,            // 10 str r1, [r0]
            0xE8BD0003,            // 11 ldmfd sp!, {r0, r1}
            0xE25EF004,            // 12 subs pc, lr, #4
            pending,
            clear,
            h.seen,
            h.counter,
        };
        std::memcpy(board->cpu.host_pointer(h.entry, sizeof code), code, sizeof code);
        return h;
    }

    // Runs the board for `duration` with the processor in an endless loop of the main flow
    // (supervisor mode, IRQ as the firmware left it), then parks it again.
    void idle_for(emu::Time duration) {
        std::uint32_t loop = scratch(4);
        poke32(loop, 0xEAFFFFFE);  // b .
        board->cpu.set_pc(loop);
        board->run_for(duration);
        board->cpu.set_pc(emu::kHaltAddress);
    }
};

}  // namespace boardtest

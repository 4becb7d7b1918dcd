// The processor's exact stops, on a small program: a watchpoint stops right before the
// instruction that is to make the access, a breakpoint and a stop at an instruction count exactly
// there, and none of them changes what the run does: a device read later in the block sees the
// block's time, an event due inside the block comes at its end, and the counts come out the same.
#include "board/board.hpp"
#include "board/host_call.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace emu {
namespace {

constexpr std::uint32_t kCode = kFreeBetweenImages.base;
constexpr std::uint32_t kData = kFreeBetweenImages.base + 0x1000;  // r4
// Two blocks: the first ends with a load into the PC from a watched word.
constexpr std::uint32_t kProgram[] = {
    0xE3A02000,  // +00 mov  r2, #0
    0xE2822001,  // +04 add  r2, r2, #1
    0xE2822001,  // +08 add  r2, r2, #1
    0xE5901000,  // +0C ldr  r1, [r0]        timer 3's count, in the middle of the block
    0xE2822001,  // +10 add  r2, r2, #1
    0xE5843000,  // +14 str  r3, [r4]
    0xE2822001,  // +18 add  r2, r2, #1
    0xE5945000,  // +1C ldr  r5, [r4]
    0xE8840006,  // +20 stmia r4, {r1, r2}
    0xE2822001,  // +24 add  r2, r2, #1
    0xE1A00000,  // +28 nop
    0xE594F008,  // +2C ldr  pc, [r4, #8]   the block's last instruction, to +34
    0xE1A00000,  // +30 nop                 never run
    0xE2822001,  // +34 add  r2, r2, #1
    0xE12FFF1E,  // +38 bx   lr
};
constexpr std::uint64_t kInstructions = 14;  // +00..+2C, +34, +38

struct Stop {
    Cpu::DebugStop why;
    std::uint32_t pc;
    std::uint64_t instructions;  // since the call began
    std::uint32_t r2;
    bool operator==(const Stop&) const = default;
};

struct Outcome {
    std::uint32_t timer_read, r2;
    std::uint64_t instructions;
    Time time;
    bool operator==(const Outcome&) const = default;
};

// The program started as a host call, timer 3 running.
struct ExactStops {
    ExactStops() {
        std::vector<std::uint8_t> bytes(sizeof kProgram);
        std::memcpy(bytes.data(), kProgram, sizeof kProgram);
        board.load(ElfImage(kCode, {{kCode, bytes, static_cast<std::uint32_t>(bytes.size())}}, {}, {}));
        const std::uint32_t next = kCode + 0x34;
        std::memcpy(board.cpu.host_pointer(kData + 8, 4), &next, 4);
        // Timer 3 counting down from 0xFFFF at 32 MHz: two counts an instruction.
        board.bus.write(fw::CLKCON, board.bus.read(fw::CLKCON, 4) | 1u << 3, 4);
        board.bus.write(fw::TCFG0, 0, 4);
        board.bus.write(fw::TCFG1, 0, 4);
        board.bus.write(fw::TCNTB3, 0xFFFF, 4);
        board.bus.write(fw::TCON, 2u << 16, 4);
        board.bus.write(fw::TCON, 1u << 16, 4);
        begin_host_call(board, kCode, {fw::TCNTO3});
        board.cpu.set_reg(Reg::R4, kData);
        start_instructions = board.cpu.instructions();
        start_time = board.now();
    }
    void record_stops() {
        board.cpu.debugger.connect([this](Cpu::DebugStop why) {
            if (why != Cpu::DebugStop::Poll)
                stops.push_back(
                    {why, board.cpu.pc(), board.cpu.instructions() - start_instructions, board.cpu.reg(Reg::R2)});
        });
    }
    Outcome finish() {
        EXPECT_TRUE(finish_host_call(board, kTicksPerSecond)) << "the call did not return";
        return {board.cpu.reg(Reg::R1), board.cpu.reg(Reg::R2), board.cpu.instructions() - start_instructions,
                board.now() - start_time};
    }

    Board board;
    std::uint64_t start_instructions = 0;
    Time start_time = 0;
    std::vector<Stop> stops;
};

Outcome straight_run() {
    ExactStops run;
    return run.finish();
}

TEST(ExactStops, TheProgramAsItRunsWithoutStops) {
    const Outcome o = straight_run();
    EXPECT_EQ(o.instructions, kInstructions);
    EXPECT_EQ(o.r2, 6u);
    EXPECT_LT(o.timer_read, 0xFFFFu) << "the timer counts";
}

// Before the instruction, which has not run: the debugger steps over it and shows the values.
TEST(ExactStops, AWatchpointStopsRightBeforeTheInstructionThatIsToMakeTheAccess) {
    using W = Cpu::Watchpoint;
    constexpr auto kWatch = Cpu::DebugStop::Watchpoint;
    struct Case {
        const char* what;
        W watch;
        std::vector<Stop> expected;
    };
    const Case cases[] = {
        {"writes of the word", {kData, 4, false, true}, {{kWatch, kCode + 0x14, 5, 3}, {kWatch, kCode + 0x20, 8, 4}}},
        {"reads of the word", {kData, 4, true, false}, {{kWatch, kCode + 0x1C, 7, 4}}},
        {"every access to the word",
         {kData, 4, true, true},
         {{kWatch, kCode + 0x14, 5, 3}, {kWatch, kCode + 0x1C, 7, 4}, {kWatch, kCode + 0x20, 8, 4}}},
        {"a byte of the second word of a store multiple", {kData + 6, 1, false, true}, {{kWatch, kCode + 0x20, 8, 4}}},
        {"the block's last instruction, reading", {kData + 8, 4, true, false}, {{kWatch, kCode + 0x2C, 11, 5}}},
        {"no access", {kData + 12, 4, true, true}, {}},
    };
    const Outcome expected = straight_run();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExactStops run;
        run.record_stops();
        run.board.cpu.add_watchpoint(c.watch);
        EXPECT_EQ(run.finish(), expected) << "the stops changed the run";
        EXPECT_EQ(run.stops, c.expected);
    }
}

// Thumb code's accesses are seen as they are made: the stop comes right after the instruction.
TEST(ExactStops, AWatchpointInThumbCodeStopsRightAfterTheInstruction) {
    ExactStops run;
    const std::uint16_t thumb[] = {0x6001, 0x2207, 0x4770};  // str r1, [r0]; movs r2, #7; bx lr
    const std::uint32_t at = kCode + 0x100;
    std::memcpy(run.board.cpu.host_pointer(at, sizeof thumb), thumb, sizeof thumb);
    begin_host_call(run.board, at, {kData, 0x1234});
    run.board.cpu.set_cpsr(run.board.cpu.cpsr() | kCpsrT);
    run.start_instructions = run.board.cpu.instructions();
    run.record_stops();
    run.board.cpu.add_watchpoint({kData, 4, false, true});
    run.finish();
    ASSERT_EQ(run.stops.size(), 1u);
    EXPECT_EQ(run.stops[0].pc, at + 2);
    std::uint32_t written;
    std::memcpy(&written, run.board.cpu.host_pointer(kData, 4), 4);
    EXPECT_EQ(written, 0x1234u);
}

// Stopped at each instruction in turn and run on from there: the same run every time.
TEST(ExactStops, AStopAtAnInstructionCountIsExactAndChangesNothing) {
    const std::uint32_t pcs[] = {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C, 0x34, 0x38};
    const Outcome expected = straight_run();
    for (std::uint64_t k = 1; k < kInstructions; ++k) {
        SCOPED_TRACE("stopped after " + std::to_string(k) + " instructions");
        ExactStops run;
        run.board.cpu.stop_at_instruction(run.start_instructions + k);
        EXPECT_EQ(run.board.cpu.run(kEndOfTime), StopReason::Requested);
        EXPECT_EQ(run.board.cpu.instructions() - run.start_instructions, k);
        EXPECT_EQ(run.board.cpu.pc(), kCode + pcs[k]);
        run.board.cpu.stop_at_instruction(0);
        EXPECT_EQ(run.finish(), expected);
    }
}

TEST(ExactStops, ABreakpointInsideABlockStopsThereAndChangesNothing) {
    ExactStops run;
    run.record_stops();
    run.board.cpu.add_breakpoint(kCode + 0x10);
    run.board.cpu.add_breakpoint(kCode + 0x34);
    EXPECT_EQ(run.finish(), straight_run());
    const std::vector<Stop> expected = {{Cpu::DebugStop::Breakpoint, kCode + 0x10, 4, 2},
                                        {Cpu::DebugStop::Breakpoint, kCode + 0x34, 12, 5}};
    EXPECT_EQ(run.stops, expected);
}

// An event due while a block runs comes at the block's end: a stop inside the block, and the run
// going on from it, leave it there (a run that returns at the stop, and one that goes on after
// its debugger has seen a breakpoint).
TEST(ExactStops, AnEventDueInsideABlockComesAtItsEndWhereverTheRunStopped) {
    enum class How { Straight, ReturnAt2, ReturnAt7, BreakpointAt4 };
    for (How how : {How::Straight, How::ReturnAt2, How::ReturnAt7, How::BreakpointAt4}) {
        SCOPED_TRACE(static_cast<int>(how));
        ExactStops run;
        const Time inside = 5 * ticks_per_cycle(run.board.cpu.clock_hz()) * run.board.cpu.cpi();
        std::uint64_t seen = 0;
        run.board.scheduler.at(run.start_time + inside,
                               [&run, &seen] { seen = run.board.cpu.instructions() - run.start_instructions; });
        if (how == How::ReturnAt2 || how == How::ReturnAt7) {
            run.board.cpu.stop_at_instruction(run.start_instructions + (how == How::ReturnAt2 ? 2 : 7));
            run.board.cpu.run(kEndOfTime);
            EXPECT_TRUE(run.board.cpu.inside_block());
            run.board.cpu.stop_at_instruction(0);
        } else if (how == How::BreakpointAt4) {
            run.record_stops();
            run.board.cpu.add_breakpoint(kCode + 0x10);
        }
        EXPECT_EQ(run.finish(), straight_run());
        EXPECT_EQ(seen, 12u) << "at the end of the first block";
    }
}

// An interrupt that the block itself lets in (it unmasks a pending request) is taken at the
// block's end, wherever the run stopped inside it.
TEST(ExactStops, AnInterruptLetInInsideABlockComesAtItsEndWhereverTheRunStopped) {
    constexpr std::uint32_t kHandler = kCode + 0x200;
    const std::uint32_t handler[] = {
        0xE1A0700E,  // mov  r7, lr             where it came from
        0xE14F8000,  // mrs  r8, spsr
        0xE3888080,  // orr  r8, r8, #0x80      back with IRQs off: the request stays
        0xE169F008,  // msr  spsr_fc, r8
        0xE25EF004,  // subs pc, lr, #4
    };
    auto run_with_irq = [&](std::uint64_t stop) {
        ExactStops run;
        constexpr std::uint32_t kUnmask = 0xE58A9000;  // str r9, [r10] at +28: INTMSK = 0
        std::memcpy(run.board.cpu.host_pointer(kCode + 0x28, 4), &kUnmask, 4);
        std::memcpy(run.board.cpu.host_pointer(kHandler, sizeof handler), handler, sizeof handler);
        std::memcpy(run.board.cpu.host_pointer(fw::pISR_IRQ, 4), &kHandler, 4);
        run.board.bus.write(fw::INTCON, 0x5, 4);  // IRQ on, not vectored
        run.board.intc.raise(source::kTimer[0]);  // pending, masked
        run.board.cpu.set_reg(Reg::R9, 0);
        run.board.cpu.set_reg(Reg::R10, fw::INTMSK);
        run.board.cpu.set_cpsr(run.board.cpu.cpsr() & ~kCpsrI);
        if (stop) {
            run.board.cpu.stop_at_instruction(run.start_instructions + stop);
            run.board.cpu.run(kEndOfTime);
            run.board.cpu.stop_at_instruction(0);
        }
        const Outcome o = run.finish();
        return std::pair{o, run.board.cpu.reg(Reg::R7)};
    };
    const auto straight = run_with_irq(0);
    EXPECT_EQ(straight.second, kCode + 0x34 + 4) << "taken where the block ended";
    for (std::uint64_t stop : {11}) EXPECT_EQ(run_with_irq(stop), straight) << "stopped after " << stop;
}

}  // namespace
}  // namespace emu

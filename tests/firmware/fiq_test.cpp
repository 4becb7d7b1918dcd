// FIQ on the real image: a source set to FIQ in INTMOD goes through the FIQ slot to
// isr_FIQ_dummy and fatalerror's report, only while the CPSR's F bit and INTCON let it; a
// handler of its own there finds its source in F_ISPR; and the script's `exception fiq` shows
// that path on the running kiosk.
#include "counting_handler.hpp"

#include "front/control/script.hpp"

using namespace boardtest;
using namespace emu::fw;  // the register and memory map, by the firmware's names

namespace {

const std::string kFiqReport = "\n\n*** ERROR FATAL: ejecutando isr_FIQ_dummy";

class FiqTest : public HandlerTest {
protected:
    // The timer-0 tick as the firmware opens it, but with its source set to FIQ: the mistake.
    CountingHandler tick_set_to_fiq(std::uint32_t intcon) {
        call("sys_init");
        call("timers_init");
        take_serial();
        CountingHandler h = place_handler(BIT_TIMER0);
        call("timer0_open_tick", {h.entry, 100});
        poke32(INTMOD, BIT_TIMER0);
        poke32(INTCON, intcon);
        return h;
    }
};

TEST_F(FiqTest, ASourceSetToFiqGoesThroughTheFiqSlotOnceTheFBitIsClear) {
    CountingHandler h = tick_set_to_fiq(0);  // vectored, IRQ and FIQ lines enabled
    idle_for(50 * emu::kTicksPerMs);
    EXPECT_EQ(runs(h), 0u) << "the IRQ handler is not the one entered";
    EXPECT_EQ(take_serial(), "") << "the F bit that sys_init sets holds the FIQ off";
    EXPECT_NE(board->intc.pending() & BIT_TIMER0, 0u) << "the request waits, it is not dropped";

    board->cpu.set_cpsr(board->cpu.cpsr() & ~emu::kCpsrF);
    idle_for(50 * emu::kTicksPerMs);
    EXPECT_EQ(take_serial(), kFiqReport);
    EXPECT_EQ(board->cpu.cpsr() & 0x1F, emu::kFiq) << "fatalerror runs in FIQ mode";
    EXPECT_NE(board->cpu.cpsr() & emu::kCpsrF, 0u) << "with FIQ and IRQ masked by the entry";
    EXPECT_NE(board->cpu.cpsr() & emu::kCpsrI, 0u);
    EXPECT_EQ(runs(h), 0u);
}

TEST_F(FiqTest, AFiqLineDisabledInIntconKeepsTheRequestWaitingAndSaysSo) {
    std::vector<std::string> warnings;
    board->diagnostics.sink = [&](const std::string& w) { warnings.push_back(w); };
    CountingHandler h = tick_set_to_fiq(1);  // as sys_init leaves INTCON: FIQ line disabled
    board->cpu.set_cpsr(board->cpu.cpsr() & ~emu::kCpsrF);
    idle_for(50 * emu::kTicksPerMs);
    EXPECT_EQ(take_serial(), "");
    EXPECT_EQ(runs(h), 0u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("TIMER0 is set to FIQ in INTMOD"), std::string::npos) << warnings[0];
}

// A firmware that does serve a source as FIQ: its handler in pISR_FIQ finds the source in
// F_ISPR and ends it through F_ISPC, in both starts (from the flash through the boot program's
// FIQ vector, in a direct start through the host's jump).
TEST_F(FiqTest, TheFiqHandlerFindsItsSourceInFIsprAndEndsItThroughFIspc) {
    for (const bool from_flash : {false, true}) {
        SCOPED_TRACE(from_flash ? "from the flash" : "a direct start");
        if (from_flash) start_from_flash();
        else start(false);
        const CountingHandler irq = tick_set_to_fiq(0);  // vectored, IRQ and FIQ lines enabled
        const std::uint32_t seen = scratch(4), count = scratch(4), entry = scratch(17 * 4);
        const std::uint32_t pool = entry + 13 * 4;  // F_ISPR, F_ISPC, seen, count
        auto ldr_literal = [&](unsigned rd, unsigned literal, unsigned at) {
            return 0xE59F0000u | (rd << 12) | (pool + 4 * literal - (entry + 4 * at + 8));
        };
        const std::uint32_t code[] = {
            0xE92D0003,            //  0 stmfd sp!, {r0, r1}
            ldr_literal(0, 0, 1),  //  1 ldr r0, =F_ISPR
            0xE5901000,            //  2 ldr r1, [r0]
            ldr_literal(0, 2, 3),  //  3 ldr r0, =seen
            0xE5801000,            //  4 str r1, [r0]
            ldr_literal(0, 1, 5),  //  5 ldr r0, =F_ISPC
            0xE5801000,            //  6 str r1, [r0]      the source it read, ended
            ldr_literal(0, 3, 7),  //  7 ldr r0, =count
            0xE5901000,            //  8 ldr r1, [r0]
            0xE2811001,            //  9 add r1, r1, #1
            0xE5801000,            // 10 str r1, [r0]
            0xE8BD0003,            // 11 ldmfd sp!, {r0, r1}
            0xE25EF004,            // 12 subs pc, lr, #4
            F_ISPR,
            F_ISPC,
            seen,
            count,
        };
        std::memcpy(board->cpu.host_pointer(entry, sizeof code), code, sizeof code);
        poke32(pISR_FIQ, entry);
        board->cpu.set_cpsr(board->cpu.cpsr() & ~emu::kCpsrF);
        idle_for(50 * emu::kTicksPerMs);
        EXPECT_EQ(peek32(seen), BIT_TIMER0);
        EXPECT_GE(peek32(count), 4u) << "100 ticks a second for 50 ms";
        EXPECT_EQ(runs(irq), 0u) << "the IRQ slot is not used";
        EXPECT_EQ(take_serial(), "") << "no fatal error";
        EXPECT_EQ(peek32(F_ISPR), 0u) << "each service ended";
    }
}

TEST_F(FiqTest, TheScriptsFiqReachesFatalErrorsReportOnTheRunningKiosk) {
    start(true);
    emu::ScriptRunner runner(
        *board, "fiq.txt",
        emu::parse_script("wait 0.5s\nexception fiq\nexpect \"ejecutando isr_FIQ_dummy\" within 1s\n", "fiq.txt"));
    EXPECT_EQ(runner.run(emu::kNever), emu::ScriptRunner::Result::Finished) << runner.failure();
    EXPECT_NE(runner.serial_output().find(kFiqReport), std::string::npos);
    EXPECT_EQ(board->cpu.cpsr() & 0x1F, emu::kFiq);
}

}  // namespace

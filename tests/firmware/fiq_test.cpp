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
        const SourceReadingHandler reader = place_source_reading_handler(F_ISPR, F_ISPC);
        poke32(pISR_FIQ, reader.entry);
        board->cpu.set_cpsr(board->cpu.cpsr() & ~emu::kCpsrF);
        idle_for(50 * emu::kTicksPerMs);
        EXPECT_EQ(peek32(reader.seen), BIT_TIMER0);
        EXPECT_GE(peek32(reader.counter), 4u) << "100 ticks a second for 50 ms";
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

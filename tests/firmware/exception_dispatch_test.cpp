// Where an exception or an interrupt goes when its RAM vector slot cannot take it. Before the
// boot program hands over to main (the slots hold what SDRAM held at power-up, and before SDRAM
// is set up there is no stack either) the boot program stops with the exception and its pc and
// blink code 3. Afterwards a slot that holds no handler stops the board with the exception, the
// slot and what it held: the boot program's line and blink code 4 from the flash, the same
// words in a direct start, whose host does the boot program's jumps. And in non-vectored mode
// the pISR_IRQ handler finds its source in I_ISPR, in both starts.
#include "blink_watch.hpp"
#include "counting_handler.hpp"

#include <cstdio>

// Last: the firmware's headers define the register names as macros.
#include "boot_memory.h"

using namespace boardtest;
using namespace emu::fw;  // the register and memory map, by the firmware's names

namespace {

const char* name_of(emu::Exception e) {
    switch (e) {
        case emu::Exception::Undefined: return "undefined instruction";
        case emu::Exception::SoftwareInterrupt: return "software interrupt";
        case emu::Exception::PrefetchAbort: return "prefetch abort";
        case emu::Exception::DataAbort: return "data abort";
        case emu::Exception::Irq: return "IRQ";
        case emu::Exception::Fiq: return "FIQ";
    }
    return "?";
}

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", v);
    return text;
}

// The line after "*** BOOT STOPPED: ", up to its end.
std::string boot_stop_line(const std::string& serial) {
    const std::size_t at = serial.find("*** BOOT STOPPED: ");
    if (at == std::string::npos) return {};
    const std::size_t from = at + 18;
    return serial.substr(from, serial.find('\n', from) - from);
}

class ExceptionDispatchTest : public HandlerTest {};

TEST_F(ExceptionDispatchTest, TheBootProgramStopsAtAnExceptionOfItsOwnNamingItAndItsPc) {
    struct Case {
        emu::Time at;
        emu::Exception exception;
        bool sdram_set_up;
        const char* when;
    };
    const Case cases[] = {
        {5 * emu::kTicksPerUs, emu::Exception::DataAbort, false, "before SDRAM is set up: no stack"},
        {300 * emu::kTicksPerMs, emu::Exception::Undefined, true, "the loader unpacking in SDRAM"},
        {600 * emu::kTicksPerMs, emu::Exception::SoftwareInterrupt, true, "the same"},
        {900 * emu::kTicksPerMs, emu::Exception::PrefetchAbort, true, "the same"},
        {1200 * emu::kTicksPerMs, emu::Exception::Fiq, true, "an FIQ the boot program never unmasks"},
        {1500 * emu::kTicksPerMs, emu::Exception::Irq, true, "an IRQ the same"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        start_at_reset();
        const BlinkWatch blink(*board);
        board->cpu.add_breakpoint(symbol("main"));
        ASSERT_EQ(board->run_for(c.at), emu::Board::Outcome::TimeReached);
        EXPECT_EQ(board->cpu.sdram_open(), c.sdram_set_up);
        const std::uint32_t pc = board->cpu.pc();
        board->cpu.raise(c.exception);
        EXPECT_EQ(board->run_for(5 * emu::kTicksPerSecond), emu::Board::Outcome::TimeReached)
            << "main is never entered";
        EXPECT_EQ(boot_stop_line(take_serial()), std::string(name_of(c.exception)) + " at pc " + hex(pc) +
                                                     " while the boot program ran: write flash.bin again; if this "
                                                     "repeats, check the flash and the SDRAM [blink code 3]");
        EXPECT_EQ(blink.code(), BOOT_BLINK_EXCEPTION);
        EXPECT_TRUE(blink.right_always());
    }
}

TEST_F(ExceptionDispatchTest, ASlotWithoutAHandlerStopsTheBoardTheSameInBothStarts) {
    struct Case {
        emu::Exception exception;  // raised, or for Irq the clock's tick
        std::uint32_t slot;
        const char* slot_name;
        std::uint32_t value;
        const char* what;
    };
    const Case cases[] = {
        {emu::Exception::SoftwareInterrupt, pISR_SWI, "pISR_SWI", 0, "an empty slot"},
        {emu::Exception::Undefined, pISR_UNDEF, "pISR_UNDEF", 0x40, "an address in the flash: the boot program's"},
        {emu::Exception::DataAbort, pISR_DABORT, "pISR_DABORT", emu::kFreeBetweenImages.base + 2, "not word-aligned"},
        {emu::Exception::PrefetchAbort, pISR_PABORT, "pISR_PABORT", 0x1AB4A338, "garbage"},
        {emu::Exception::Fiq, pISR_FIQ, "pISR_FIQ", 0xFFFFFFFF, "erased"},
        {emu::Exception::Irq, pISR_TICK, "pISR_TICK", 0, "the clock's tick, its slot emptied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lines[2];
        for (const bool from_flash : {false, true}) {
            if (from_flash) start_from_flash();
            else start(true);
            // The kiosk's start-up done; from main on both starts run the same.
            ASSERT_EQ(board->run_for(2 * emu::kTicksPerSecond), emu::Board::Outcome::TimeReached);
            poke32(c.slot, c.value);
            const std::uint32_t pc = board->cpu.pc();
            if (c.exception != emu::Exception::Irq) board->cpu.raise(c.exception);
            const emu::Board::Outcome outcome = board->run_for(3 * emu::kTicksPerSecond);
            std::string& line = lines[from_flash];
            if (from_flash) {
                EXPECT_EQ(outcome, emu::Board::Outcome::TimeReached) << "the board blinks";
                line = boot_stop_line(take_serial());
                const std::string code = " [blink code " + std::to_string(BOOT_BLINK_NO_HANDLER) + "]";
                ASSERT_TRUE(line.ends_with(code)) << line;
                line.resize(line.size() - code.size());
            } else {
                EXPECT_EQ(outcome, emu::Board::Outcome::BootStopped);
                EXPECT_EQ(board->run_for(emu::kTicksPerSecond), emu::Board::Outcome::BootStopped) << "for good";
                line = board->boot_stop();
                take_serial();
            }
            EXPECT_EQ(line.rfind(std::string(name_of(c.exception)) + " at pc 0x", 0), 0u) << line;
            if (c.exception != emu::Exception::Irq) {
                EXPECT_NE(line.find(" at pc " + hex(pc) + ": "), std::string::npos) << line;
            }
            EXPECT_TRUE(line.ends_with(
                std::string(": its RAM vector slot ") + c.slot_name + " (" + hex(c.slot) + ") holds " + hex(c.value) +
                ", which is no handler (a handler lies word-aligned in SDRAM or the internal SRAM)"))
                << line;
        }
        EXPECT_EQ(lines[0], lines[1]) << "the boot program's words and the direct start's";
    }
}

// In non-vectored mode the processor takes every IRQ at its own vector, and the boot program
// goes through pISR_IRQ; the handler there learns the source from I_ISPR, as a non-vectored
// firmware's does, and acknowledges it through I_ISPC.
TEST_F(ExceptionDispatchTest, InNonVectoredModeThePiSrIrqHandlerFindsItsSourceInIspr) {
    for (const bool from_flash : {false, true}) {
        SCOPED_TRACE(from_flash ? "from the flash" : "a direct start");
        if (from_flash) start_from_flash();
        else start(false);
        call("sys_init");
        call("timers_init");
        const SourceReadingHandler reader = place_source_reading_handler(I_ISPR, I_ISPC);
        const CountingHandler tick = place_handler(BIT_TIMER0);
        call("timer0_open_tick", {tick.entry, 100});
        poke32(pISR_IRQ, reader.entry);
        poke32(INTCON, 5);  // non-vectored, IRQ line on, FIQ line off
        idle_for(50 * emu::kTicksPerMs);
        EXPECT_EQ(peek32(reader.seen), BIT_TIMER0);
        EXPECT_GE(peek32(reader.counter), 4u) << "100 ticks a second for 50 ms";
        EXPECT_EQ(runs(tick), 0u) << "the source's own slot is not used";
        EXPECT_EQ(board->irq_timing.records()[emu::source::kTimer[0]].count, peek32(reader.counter))
            << "each service counted";
    }
}

}  // namespace

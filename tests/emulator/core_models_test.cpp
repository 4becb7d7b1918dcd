// The scheduler and the first on-chip models, alone: registers written, time advanced,
// results compared with what the processor's manual says.
#include "register_access.hpp"

#include "board/board.hpp"
#include "core/scheduler.hpp"
#include "front/control/keypad_commands.hpp"
#include "front/control/script.hpp"
#include "soc/clock_power.hpp"
#include "soc/interrupt_controller.hpp"
#include "soc/io_ports.hpp"
#include "soc/uart.hpp"
#include "soc/watchdog.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace emu;
using modeltest::get;
using modeltest::set;

namespace {

TEST(Scheduler, RunsDueEventsInTimeOrderAndSkipsCancelledOnes) {
    Scheduler s;
    std::string order;
    s.at(30, [&] { order += 'c'; });
    auto b = s.at(20, [&] { order += 'x'; });
    s.at(10, [&] { order += 'a'; });
    s.at(10, [&] { order += 'b'; });  // same time: scheduling order
    s.cancel(b);
    EXPECT_EQ(s.next_due(), 10u);
    // Time 25 lies between the events, so a and b run, the cancelled x at 20 must not, and c at 30
    // stays queued.
    s.advance_to(25);
    s.run_due();
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(s.next_due(), 30u);
    // An Event holds a single pending slot: giving it a new time drops the earlier callback, so f
    // at 35 runs after c and e never does.
    Event e(s);
    e.at(40, [&] { order += 'e'; });
    e.at(35, [&] { order += 'f'; });  // replaces the first
    s.advance_to(100);
    s.run_due();
    EXPECT_EQ(order, "abcf");
    EXPECT_FALSE(e.pending());
}

TEST(Durations, ParseTheScriptUnits) {
    EXPECT_EQ(parse_duration("1.5s"), 3 * kTicksPerSecond / 2);
    EXPECT_EQ(parse_duration("30ms"), 30 * kTicksPerMs);
    EXPECT_EQ(parse_duration("250us"), 250 * kTicksPerUs);
    EXPECT_EQ(parse_duration("2"), 2 * kTicksPerSecond);
    EXPECT_EQ(parse_duration("78h"), 78 * 3600 * kTicksPerSecond);
    // Each refused with why: what is no number, what is no time, what the tick count cannot hold.
    const std::pair<const char*, const char*> refused[] = {
        {"fast", "is not a duration"}, {"3 days", "is not a duration"}, {"nan", "is not a duration"},
        {"NAN", "is not a duration"},  {"inf", "is not a duration"},    {"-inf", "is not a duration"},
        {"", "is not a duration"},     {"-1s", "cannot be negative"},   {"80h", "at most 79 hours"},
        {"1e300", "at most 79 hours"}, {"1e19us", "at most 79 hours"},
    };
    for (const auto& [text, why] : refused) {
        EXPECT_FALSE(parse_duration(text)) << text;
        EXPECT_NE(duration_problem(text).find(why), std::string::npos) << duration_problem(text);
    }
}

TEST(Durations, DeadlinesSaturateAtTheEndOfVirtualTime) {
    const Time hour = 3600 * kTicksPerSecond;
    // 130 minutes and 78 hours make 80 h 10 min, just past the roughly 80 h 4 min that 2^64 ticks
    // span; a plain addition would wrap to about 6 minutes.
    EXPECT_EQ(later(130 * 60 * kTicksPerSecond, 78 * hour), kEndOfTime) << "2^64 ticks are 80 hours";
    EXPECT_EQ(later(kEndOfTime - 1, 2), kEndOfTime);
    EXPECT_EQ(later(kNever, 0), kEndOfTime);
    EXPECT_EQ(later(hour, hour), 2 * hour);
}

TEST(Durations, PrintAsAPersonWritesThem) {
    const std::pair<Time, const char*> cases[] = {
        {2 * kTicksPerSecond, "2s"},
        {3 * kTicksPerSecond / 2, "1.5s"},
        {250 * kTicksPerMs, "250ms"},
        {10 * kTicksPerSecond, "10s"},
        {600 * kTicksPerSecond, "600s"},
        {1234567 * kTicksPerUs, "1.235s"},
        {25 * kTicksPerUs / 2, "12.5us"},
        {kTicksPerMs, "1ms"},
        {0, "0s"},
    };
    for (const auto& [t, text] : cases) {
        EXPECT_EQ(format_duration(t), text);
        EXPECT_NEAR(static_cast<double>(*parse_duration(format_duration(t))), static_cast<double>(t), t / 1000.0)
            << text;
    }
}

// Each kind of refused access is counted on its own, and apart from misaligned accesses: a
// kind added to the list must get its own counter (one once shared memory with the next).
TEST(Diagnostics, CountsEachKindOfRefusalApart) {
    Diagnostics d;
    d.sink = [](const std::string&) {};
    // Kind k is refused k + 1 times, giving 1, 2, 3 and so on; because the totals differ, a
    // counter shared by two kinds or read at the wrong index shows.
    for (unsigned k = 0; k < kRefusalKinds; ++k)
        for (unsigned n = 0; n <= k; ++n) d.refused(static_cast<Refusal>(k), 0x100, 4, true, 0);
    for (unsigned k = 0; k < kRefusalKinds; ++k) EXPECT_EQ(d.refused_count(static_cast<Refusal>(k)), k + 1) << k;
    EXPECT_EQ(d.misaligned_count(), 0u);
}

// A recorded script's times come back to the tick, however long the run.
TEST(Durations, ExactTimesComeBackToTheTick) {
    for (Time t : {Time{0}, Time{1}, kTicksPerSecond - 1, 12 * kTicksPerSecond + 15625,
                   Time{70} * 3600 * kTicksPerSecond + 987654321})
        EXPECT_EQ(parse_duration(format_exact_time(t)), t) << format_exact_time(t);
    EXPECT_EQ(format_exact_time(12 * kTicksPerSecond + 1), "12.000000000000015625s");
    EXPECT_EQ(parse_duration("0.000000000000015625s"), 1u);
    EXPECT_EQ(parse_duration("1.25ms"), 1250 * kTicksPerUs);
    EXPECT_EQ(parse_duration("1e-3"), kTicksPerMs);
}

TEST(ClockPower, PllMakesTheProcessorClockOnceWritten) {
    Diagnostics d;
    ClockPower clock(d);
    std::uint64_t seen = 0;
    clock.mclk_changed.connect([&](std::uint64_t hz) { seen = hz; });
    EXPECT_EQ(clock.mclk(), 8'000'000u) << "the crystal drives the processor until PLLCON is written";
    struct Case {
        std::uint32_t pllcon;
        std::uint64_t hz;
    };
    for (Case c : {Case{0x38021, 64'000'000}, Case{0x5C0A1, 33'333'333}, Case{0x38020, 128'000'000},
                   Case{0x38023, 16'000'000}}) {
        set(clock, "PLLCON", c.pllcon);
        EXPECT_EQ(clock.mclk(), c.hz) << std::hex << c.pllcon;
    }
    EXPECT_EQ(seen, 16'000'000u);
    set(clock, "CLKSLOW", 0x18);  // slow mode, SLOW_VAL 8: 8 MHz / 16
    EXPECT_EQ(clock.mclk(), 500'000u);
}

TEST(InterruptController, PendingMaskAndVectoredPriority) {
    Diagnostics d;
    InterruptController intc(d);
    bool line = false;
    intc.irq_changed.connect([&](bool high) { line = high; });
    set(intc, "INTCON", 1);           // vectored, IRQ on
    set(intc, "INTMSK", 0x07FFFFFF);  // all masked
    intc.raise(20);
    intc.raise(13);
    EXPECT_EQ(intc.pending(), (1u << 20) | (1u << 13));
    EXPECT_FALSE(line) << "masked";
    set(intc, "INTMSK", ~((1u << 26) | (1u << 20) | (1u << 13)) & 0x07FFFFFF);
    EXPECT_TRUE(line);
    EXPECT_EQ(intc.serve(), 20) << "the higher source number wins in the default order";
    EXPECT_FALSE(line) << "no other request while one is in service";
    EXPECT_EQ(get(intc, "I_ISPR"), 1u << 20);
    set(intc, "I_ISPC", 1u << 20);
    EXPECT_TRUE(line) << "the timer is still pending";
    EXPECT_EQ(intc.serve(), 13);
    set(intc, "I_ISPC", 1u << 13);
    EXPECT_FALSE(line);
    intc.raise(13);
    set(intc, "INTMSK", 0x07FFFFFF & ~(1u << 13));  // global bit masked
    EXPECT_FALSE(line);
}

// Non-vectored mode leaves the processor at its IRQ vector, but the priority logic works as in
// vectored mode: the handler there finds the source in I_ISPR.
TEST(InterruptController, NonVectoredModeMarksTheSourceServedInIspr) {
    Diagnostics d;
    InterruptController intc(d);
    bool line = false;
    intc.irq_changed.connect([&](bool high) { line = high; });
    set(intc, "INTCON", 5);  // non-vectored, IRQ on, FIQ off
    set(intc, "INTMSK", ~((1u << 26) | (1u << 20) | (1u << 13)) & 0x07FFFFFF);
    intc.raise(13);
    intc.raise(20);
    EXPECT_FALSE(intc.vectored());
    EXPECT_EQ(intc.serve(), 20);
    EXPECT_EQ(get(intc, "I_ISPR"), 1u << 20) << "one bit, the source served";
    EXPECT_FALSE(line) << "no other request while one is in service";
    set(intc, "I_ISPC", 1u << 20);
    EXPECT_EQ(get(intc, "I_ISPR"), 0u);
    EXPECT_TRUE(line);
    EXPECT_EQ(intc.serve(), 13);
    EXPECT_EQ(get(intc, "I_ISPR"), 1u << 13);
}

TEST(InterruptController, ASourceSetToFiqRaisesTheFiqLineUntilFIspcClearsIt) {
    Diagnostics d;
    d.sink = [](const std::string&) {};
    InterruptController intc(d);
    bool irq = false, fiq = false;
    intc.irq_changed.connect([&](bool high) { irq = high; });
    intc.fiq_changed.connect([&](bool high) { fiq = high; });
    set(intc, "INTCON", 0);  // vectored, both lines enabled
    set(intc, "INTMOD", 1u << 13);
    set(intc, "INTMSK", 0);
    intc.raise(13);
    EXPECT_TRUE(fiq);
    EXPECT_FALSE(irq) << "an FIQ source is no IRQ";
    EXPECT_EQ(intc.serve(), -1) << "nor is it vectored as one";
    set(intc, "INTMSK", 1u << 26);
    EXPECT_FALSE(fiq) << "the global bit masks it too";
    set(intc, "INTMSK", 0);
    set(intc, "I_ISPC", 1u << 13);
    EXPECT_TRUE(fiq) << "I_ISPC ends IRQ requests only";
    set(intc, "F_ISPC", 1u << 13);
    EXPECT_FALSE(fiq);
    intc.raise(13);
    set(intc, "INTCON", 1);
    EXPECT_FALSE(fiq) << "INTCON bit 0 disables the line";
    EXPECT_EQ(d.warnings().size(), 1u) << "and the waiting request is reported";
}

// At FIQ entry the controller marks the FIQ source it serves in F_ISPR, one bit, by the order an
// IRQ's would be; it asks for no other FIQ until F_ISPC ends that service, request and bit.
TEST(InterruptController, FIsprMarksTheFiqSourceServedUntilFIspcEndsIt) {
    Diagnostics d;
    InterruptController intc(d);
    bool irq = false, fiq = false;
    intc.irq_changed.connect([&](bool high) { irq = high; });
    intc.fiq_changed.connect([&](bool high) { fiq = high; });
    set(intc, "INTCON", 0);  // vectored, both lines enabled
    set(intc, "INTMOD", (1u << 13) | (1u << 20));
    set(intc, "INTMSK", 0);
    EXPECT_EQ(intc.serve_fiq(), -1) << "nothing asks";
    intc.raise(13);
    intc.raise(20);
    intc.raise(7);  // an IRQ source
    EXPECT_TRUE(fiq);
    EXPECT_EQ(intc.serve_fiq(), 20) << "the higher source number first, as for an IRQ";
    EXPECT_EQ(get(intc, "F_ISPR"), 1u << 20) << "one bit, the source served";
    EXPECT_FALSE(fiq) << "no other FIQ while one is in service";
    EXPECT_EQ(intc.serve(), 7) << "an IRQ is served beside it";
    EXPECT_EQ(get(intc, "I_ISPR"), 1u << 7);
    set(intc, "I_ISPC", (1u << 20) | (1u << 7));
    EXPECT_EQ(get(intc, "F_ISPR"), 1u << 20) << "I_ISPC ends IRQ services only";
    EXPECT_EQ(intc.pending() & (1u << 20), 1u << 20);
    set(intc, "F_ISPC", 1u << 20);
    EXPECT_EQ(get(intc, "F_ISPR"), 0u);
    EXPECT_EQ(intc.pending(), 1u << 13);
    EXPECT_TRUE(fiq) << "the timer still asks";
    EXPECT_FALSE(irq);
    EXPECT_EQ(intc.serve_fiq(), 13);
    EXPECT_EQ(get(intc, "F_ISPR"), 1u << 13);
    set(intc, "F_ISPC", 1u << 13);
    EXPECT_EQ(get(intc, "F_ISPR"), 0u);
    EXPECT_FALSE(fiq);
    EXPECT_EQ(d.refused_count(), 0u);
}

// The current priorities are what a rotating order has come to; with the order fixed (the only
// one modelled) they read the slaves' and the masters' order as set, and take no writes.
TEST(InterruptController, CurrentPrioritiesReadTheFixedOrderAsSet) {
    Diagnostics d;
    std::vector<std::string> lines;
    d.sink = [&](const std::string& line) { lines.push_back(line); };
    InterruptController intc(d);
    EXPECT_EQ(get(intc, "I_CSLV"), 0x1B1B1B1Bu);
    EXPECT_EQ(get(intc, "I_CMST"), 0x1Bu);
    set(intc, "I_PSLV", 0xE41B1B1B);  // group A's slaves the other way round
    set(intc, "I_PMST", 0x1F4E);      // the masters in another order
    EXPECT_EQ(get(intc, "I_CSLV"), 0xE41B1B1Bu);
    EXPECT_EQ(get(intc, "I_CMST"), 0x4Eu) << "the order only, not the fixed-or-rotating bits";
    set(intc, "I_CMST", 0x1B);
    set(intc, "I_CSLV", 0x1B1B1B1B);
    EXPECT_EQ(d.refused_count(Refusal::ReadOnly), 2u);
    EXPECT_EQ(get(intc, "I_CSLV"), 0xE41B1B1Bu);
    EXPECT_EQ(get(intc, "I_CMST"), 0x4Eu);
}

TEST(IoPorts, DataReadsLatchForOutputsAndPinLevelsOtherwise) {
    Diagnostics d;
    std::vector<std::string> warnings;
    d.sink = [&](const std::string& w) { warnings.push_back(w); };
    IoPorts ports(d);
    set(ports, "PCONG", 0xF5FF);  // PG0..3 EINT, PG4/5 outputs, PG6/7 EINT
    set(ports, "PDATG", 0x00);    // latch 0: only the outputs PG4, PG5 read it
    // 0xCF is all eight pins high but for PG4 and PG5, which give their latch bits, 0. The
    // keypad's pull on PG1 then clears bit 1: 0xCD.
    EXPECT_EQ(get(ports, "PDATG"), 0xCFu) << "the pull-ups (on at reset) hold the inputs high";
    ports.pull_low(Port::G, 1, true);
    EXPECT_EQ(get(ports, "PDATG"), 0xCDu) << "the keypad pulls its line low";
    ports.pull_low(Port::G, 1, false);
    set(ports, "PUPG", 0x2);  // PG1's pull-up off
    // With neither a pull-up nor a driver the pin keeps its last level, high here and low after
    // the pull and release below, so what a floating pin reads depends on what came before.
    EXPECT_EQ(get(ports, "PDATG") & 2, 2u) << "floating, it keeps the level it had";
    ports.pull_low(Port::G, 1, true);
    ports.pull_low(Port::G, 1, false);
    EXPECT_EQ(get(ports, "PDATG") & 2, 0u) << "let go, nothing brings it back up";
    ASSERT_EQ(warnings.size(), 1u) << "reported once";
    EXPECT_NE(warnings[0].find("PG1 read floating"), std::string::npos) << warnings[0];
    set(ports, "PCONG", 0xF5F7);  // PG1 an output
    EXPECT_EQ(get(ports, "PDATG") & 2, 0u) << "an output reads its latch";
    set(ports, "PDATG", 0x02);
    EXPECT_EQ(get(ports, "PDATG") & 2, 2u);
}

TEST(IoPorts, EdgeTriggersCatchEachEdgeAndLevelTriggersHoldTheRequest) {
    Diagnostics d;
    InterruptController intc(d);
    IoPorts ports(d);
    ports.external_interrupt.connect(
        [&](unsigned line) { intc.raise(line < 4 ? source::kEint0 - line : source::kEint4567); });
    ports.external_levels.connect([&](std::uint32_t lines) {
        for (unsigned line = 0; line < 4; ++line) intc.hold(source::kEint0 - line, (lines >> line) & 1u);
        intc.hold(source::kEint4567, (lines >> 4) != 0);
    });
    set(ports, "PCONG", 0xF5FF);
    set(ports, "EXTINT", 0x22000220);  // EINT1 on a falling edge, EINT0 on a low level
    EXPECT_EQ(intc.pending(), 0u);
    ports.pull_low(Port::G, 1, true);
    EXPECT_EQ(intc.pending(), 1u << source::kEint1);
    ports.pull_low(Port::G, 1, false);  // rising: no new request
    set(intc, "I_ISPC", ~0u);
    EXPECT_EQ(intc.pending(), 0u);
    set(ports, "EXTINT", 0x22000240);  // EINT1 on a rising edge now
    ports.pull_low(Port::G, 1, true);
    EXPECT_EQ(intc.pending(), 0u);
    ports.pull_low(Port::G, 1, false);
    EXPECT_EQ(intc.pending(), 1u << source::kEint1);
    set(intc, "I_ISPC", ~0u);

    ports.pull_low(Port::G, 4, true);
    EXPECT_EQ(intc.pending(), 0u) << "PG4 is an output, not EINT4";
    set(ports, "PCONG", 0xFFFF);  // now EINT4, on a low level, with its line low
    EXPECT_EQ(ports.extintpnd(), 1u);
    set(ports, "EXTINTPND", 1);
    set(intc, "I_ISPC", ~0u);
    EXPECT_EQ(ports.extintpnd(), 1u) << "a level still there asks again";
    EXPECT_EQ(intc.pending(), 1u << source::kEint4567);
    ports.pull_low(Port::G, 4, false);
    set(ports, "EXTINTPND", 1);
    set(intc, "I_ISPC", ~0u);
    EXPECT_EQ(ports.extintpnd(), 0u);
    EXPECT_EQ(intc.pending(), 0u);
    set(ports, "PCONG", 0xF5FF);
    ports.pull_low(Port::G, 0, true);  // EINT0 low level
    EXPECT_EQ(intc.pending(), 1u << source::kEint0);
}

// The watchdog counts at mclk / (PRESCALER + 1) / the divider CLOCK_SELECT picks; reaching zero
// it raises its interrupt (INTERRUPT set) or its reset output (RESET set), and counts again from
// WTDAT. mclk is the 8 MHz crystal here: no PLLCON write.
TEST(Watchdog, CountsAtTheRateWtconSetsAndActsAtZero) {
    struct Case {
        const char* what;
        std::uint32_t wtcon;
        std::uint64_t divider, prescaler;
        bool interrupts, resets;
    };
    const Case cases[] = {
        {"divider 16, no prescaler, interrupt", 0x0024, 16, 1, true, false},
        {"divider 128, prescaler 100, interrupt", (99u << 8) | 0x003C, 128, 100, true, false},
        {"divider 32, prescaler 2, reset", (1u << 8) | 0x0029, 32, 2, false, true},
        {"disabled", (1u << 8) | 0x000D, 32, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scheduler s;
        Diagnostics d;
        ClockPower clock{d};
        Watchdog w{s, clock, d};
        unsigned interrupts = 0, resets = 0;
        w.interrupt.connect([&] { ++interrupts; });
        w.reset.connect([&] { ++resets; });
        set(w, "WTDAT", 100);
        set(w, "WTCNT", 100);
        set(w, "WTCON", c.wtcon);
        const Time tick = ticks_per_cycle(clock.mclk()) * c.divider * c.prescaler;
        s.run_until(99 * tick);
        EXPECT_EQ(get(w, "WTCNT"), (c.interrupts || c.resets) ? 1u : 100u);
        EXPECT_EQ(interrupts + resets, 0u);
        s.run_until(100 * tick);
        EXPECT_EQ(interrupts, c.interrupts ? 1u : 0u);
        EXPECT_EQ(resets, c.resets ? 1u : 0u);
        if (c.interrupts) { EXPECT_EQ(get(w, "WTCNT"), 100u) << "counting again from WTDAT"; }
    }
}

TEST(Uart, BytesLeaveAtTheBaudRateAndTheFifoReportsFull) {
    Scheduler s;
    Diagnostics d;
    d.sink = [](const std::string&) {};
    ClockPower clock(d);
    set(clock, "PLLCON", 0x38021);
    Uart uart(0, s, clock, d);
    set(uart, "ULCON0", 3);
    set(uart, "UFCON0", 1);
    set(uart, "UBRDIV0", 33);  // 64 MHz / (16 x 34) = 117,647 bit/s
    std::string sent;
    std::vector<Time> when;
    uart.transmitted.connect([&](std::uint8_t b) {
        sent.push_back(static_cast<char>(b));
        when.push_back(s.now());
    });
    for (char c : std::string("0123456789ABCDEFG")) set(uart, "UTXH0", static_cast<std::uint8_t>(c));
    // One byte went straight to the shifter: 16 wait in the FIFO, which reads full.
    EXPECT_EQ(get(uart, "UFSTAT0"), 0x200u);
    s.run_until(s.now() + kTicksPerSecond);
    EXPECT_EQ(sent, "0123456789ABCDEFG");
    const Time frame = 10 * 16 * 34 * ticks_per_cycle(64'000'000);
    EXPECT_EQ(when[0], frame);
    EXPECT_EQ(when[16], 17 * frame);

    uart.send_to_board(std::string(20, 'x'));
    s.run_until(s.now() + kTicksPerSecond);
    EXPECT_EQ(get(uart, "UFSTAT0") & 0x10F, 0x100u) << "16 bytes: count reads 0, full bit set";
    EXPECT_EQ(uart.overruns(), 4u) << "the bytes that found the FIFO full are lost";
    EXPECT_EQ(uart.peek(uart.offset_of("URXH0")), static_cast<std::uint32_t>('x')) << "a look takes nothing";
    EXPECT_EQ(get(uart, "URXH0", 1), static_cast<std::uint32_t>('x')) << "a byte read takes the oldest byte";
    EXPECT_EQ(get(uart, "UFSTAT0"), 15u);
    EXPECT_EQ(get(uart, "UERSTAT0"), 1u) << "the overrun is flagged";
    EXPECT_EQ(get(uart, "UERSTAT0"), 0u) << "and cleared by reading";
}

TEST(Script, ParsesQuotedTextWithEscapesAndReportsBadLines) {
    auto lines = parse_script(
        "# comment\nwait 1s\ntype \"12\\r\\n\\x41\" # typed\n\nexpect \"a \\\"b\\\"\" within 2s\n", "t.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].command, "wait");
    EXPECT_EQ(lines[1].args[0], "12\r\nA");
    EXPECT_EQ(lines[1].number, 3u);
    EXPECT_EQ(lines[2].args, (std::vector<std::string>{"a \"b\"", "within", "2s"}));
    EXPECT_THROW(parse_script("type \"open\n", "t.txt"), std::runtime_error);
    EXPECT_THROW(parse_script("type \"\\q\"\n", "t.txt"), std::runtime_error);
    EXPECT_THROW(parse_script("type \"\\x4\"\n", "t.txt"), std::runtime_error);
}

// A board whose program turns the watchdog off and puts the processor in idle mode with no
// interrupt to wake it: virtual time goes by at no cost.
void load_idle_program(Board& board) {
    const std::uint32_t at = kFreeBetweenImages.base;
    const std::uint32_t code[] = {
        0xE59F1014,  // ldr r1, [pc, #20]   WTCON
        0xE3A00000,  // mov r0, #0
        0xE5810000,  // str r0, [r1]        the watchdog off
        0xE59F100C,  // ldr r1, [pc, #12]   CLKCON
        0xE59F000C,  // ldr r0, [pc, #12]   every clock on, and IDLE
        0xE5810000,  // str r0, [r1]
        0xEAFFFFFE,  // b .
        fw::WTCON,  fw::CLKCON, 0x7FFC,
    };
    std::vector<std::uint8_t> bytes(sizeof code);
    std::memcpy(bytes.data(), code, sizeof code);
    board.load(ElfImage(at, {{at, bytes, static_cast<std::uint32_t>(bytes.size())}}, {}, {}));
    board.boot();
}

TEST(Script, DurationsAreCheckedAndAWaitPastTheEndOfVirtualTimeEndsTheRunThere) {
    for (const char* command :
         {"wait nan", "wait -2s", "press 5 nan", "press 5 inf", "bounce 5 80h", "expect \"x\" within nan"}) {
        Board board;
        load_idle_program(board);
        ScriptRunner runner(board, "t.txt", parse_script(command, "t.txt"));
        add_keypad_commands(runner);
        EXPECT_EQ(runner.run(kNever), ScriptRunner::Result::BadUsage) << command;
        EXPECT_NE(runner.failure().find("duration"), std::string::npos) << runner.failure();
        EXPECT_EQ(board.now(), 0u) << command << ": the board did not run";
    }
    Board board;
    load_idle_program(board);
    ScriptRunner runner(board, "t.txt", parse_script("wait 130m\nwait 78h\nwait 1s\n", "t.txt"));
    EXPECT_EQ(runner.run(kNever), ScriptRunner::Result::Finished);
    EXPECT_EQ(board.now(), kEndOfTime) << "the sum of the waits passes the 64-bit tick count: it must not wrap";
}

}  // namespace

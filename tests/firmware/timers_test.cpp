// The timer driver on the real image: the delay calibration against the cycle model, the
// timer-3 stopwatch, timeout and delays, and timer 0's interrupts at every band of rates.
#include "counting_handler.hpp"

#include <cmath>

using namespace boardtest;
using namespace emu::fw;  // the register and memory map, by the firmware's names

namespace {

// Index of timer 0's entry in the board's interrupt timing records.
constexpr unsigned kTimer0Source = 13;
constexpr emu::Time kMs = emu::kTicksPerMs, kSecond = emu::kTicksPerSecond;

// Shared steps for the timer tests. A test that restarts the board must call init again, because
// the new board has neither its clock nor its delays set up.
class TimersTest : public HandlerTest {
protected:
    // The order matters: sys_init sets the clock that timers_init then calibrates the software
    // delays against.
    void init() {
        call("sys_init");
        call("timers_init");
    }
    // Virtual time a call takes.
    emu::Time duration_of(const std::string& name, std::initializer_list<std::uint32_t> args = {}) {
        // Measured on the board's clock, so the host's speed has no effect. The result includes
        // the cost of the call itself, which is why the checks for an immediate return allow a few
        // microseconds.
        emu::Time start = board->now();
        call(name, args, 20 * kSecond);
        return board->now() - start;
    }
    // Closed means three things at once: the slot holds the dummy again, the interrupt is masked
    // (a set INTMSK bit masks) and the start bit in TCON is clear.
    bool timer0_closed() {
        return peek32(pISR_TIMER0) == symbol("isr_TIMER0_dummy") && (peek32(INTMSK) & BIT_TIMER0) &&
               !(peek32(TCON) & 1u);
    }
};

TEST_F(TimersTest, DelayCalibrationFollowsTheCycleModel) {
    // Kept across the two passes for the ratio check at the end: index 0 is 4 cycles an
    // instruction, index 1 is 2.
    double loop_s_at_cpi[2] = {};
    const unsigned cpis[2] = {4, 2};
    for (unsigned i = 0; i < 2; ++i) {
        emu::BoardOptions options;
        options.cpi = cpis[i];
        // Each pass needs a new board, since the cycles per instruction are an option given at
        // start.
        start(false, options);
        init();
        std::uint32_t loop_s = peek32(symbol("_ZL6loop_s")), loop_ms = peek32(symbol("_ZL7loop_ms"));
        ASSERT_GT(loop_s, 0u);
        // Integer division, so loop_ms drops the remainder and millisecond delays may come out
        // slightly short.
        EXPECT_EQ(loop_ms, loop_s / 1000);
        // One iteration costs a whole number of instructions of cpi cycles at 64 MHz.
        double instructions_per_iteration = 64e6 / (cpis[i] * static_cast<double>(loop_s));
        // At 4 cycles an instruction, a loop_s of 4000000 would give 64e6 / 16e6 = 4 instructions
        // an iteration. A result far from a whole number means that the calibration measured
        // something besides the loop.
        EXPECT_NEAR(instructions_per_iteration, std::round(instructions_per_iteration), 0.002)
            << "cpi " << cpis[i] << ": loop_s " << loop_s;
        loop_s_at_cpi[i] = loop_s;
        EXPECT_NEAR(emu::to_seconds(duration_of("sw_delay_ms", {30})), 0.030, 0.030 * 0.02) << "cpi " << cpis[i];
        EXPECT_NEAR(emu::to_seconds(duration_of("sw_delay_s", {2})), 2.0, 2.0 * 0.01) << "cpi " << cpis[i];
    }
    EXPECT_NEAR(loop_s_at_cpi[1] / loop_s_at_cpi[0], 2.0, 0.002) << "half the cycles, twice the iterations";
}

TEST_F(TimersTest, SoftwareDelaysOfZeroOrBeforeCalibrationReturnAtOnce) {
    call("sys_init");
    // kMs / 100 is 10 us, or 640 cycles at 64 MHz: enough for a call and return but far below the
    // second asked for.
    EXPECT_LT(duration_of("sw_delay_ms", {1000}), kMs / 100) << "not calibrated yet";
    EXPECT_LT(duration_of("sw_delay_s", {10}), kMs / 100);
    call("timers_init");
    EXPECT_LT(duration_of("sw_delay_ms", {0}), kMs / 100);
    EXPECT_LT(duration_of("sw_delay_s", {0}), kMs / 100);
}

TEST_F(TimersTest, StopwatchCountsTenthsOfAMillisecondAndSaturates) {
    init();
    struct Case {
        emu::Time running;
        std::uint32_t low, high;
    };
    // The timer counts at 64 MHz / 200 / 32 = 10 kHz, so 250 ms reads 2500. One extra count is
    // allowed for the time the calls take. Seven seconds would be 70000, beyond 16 bits, so the
    // reading must stay at 65535 and not wrap.
    for (Case c : {Case{0, 0, 1}, Case{250 * kMs, 2500, 2501}, Case{6 * kSecond, 60000, 60001},
                   Case{7 * kSecond, 65535, 65535}}) {
        call("timer3_start");
        // Timer 3 uses prescaler 1, in bits 8 to 15 of TCFG0, and its divider field is bits 12 to
        // 15 of TCFG1. Field value 4 divides by 32.
        EXPECT_EQ((peek32(TCFG0) >> 8) & 0xFF, 199u);
        EXPECT_EQ((peek32(TCFG1) >> 12) & 0xF, 4u);
        run_for(c.running);
        std::uint32_t elapsed = call("timer3_stop");
        EXPECT_GE(elapsed, c.low) << emu::format_duration(c.running);
        EXPECT_LE(elapsed, c.high) << emu::format_duration(c.running);
    }
}

TEST_F(TimersTest, TimeoutExpiresAfterItsCountAndZeroHasExpiredAlready) {
    init();
    call("timer3_start_timeout", {50});  // 5 ms
    EXPECT_EQ(call("timer3_timeout"), 0u);
    // The two checks straddle the 5 ms limit, at about 4.9 ms and 5.1 ms.
    run_for(4900 * emu::kTicksPerUs);
    EXPECT_EQ(call("timer3_timeout"), 0u);
    run_for(200 * emu::kTicksPerUs);
    EXPECT_EQ(call("timer3_timeout"), 1u);
    EXPECT_LT(duration_of("timer3_start_timeout", {0}), kMs / 100) << "no wait for a count that never shows";
    EXPECT_EQ(call("timer3_timeout"), 1u);
}

TEST_F(TimersTest, HardwareDelaysLastTheirTime) {
    init();
    struct Case {
        const char* name;
        std::uint32_t n;
        double seconds;
    };
    // The tolerance is one 0.1 ms count plus 0.2%: 0.11 ms for the 5 ms delay, 4.1 ms for the 2 s
    // one. The zero case must return within a single count.
    for (Case c : {Case{"timer3_delay_ms", 5, 0.005}, Case{"timer3_delay_ms", 0, 0}, Case{"timer3_delay_s", 2, 2.0}})
        EXPECT_NEAR(emu::to_seconds(duration_of(c.name, {c.n})), c.seconds, 0.0001 + c.seconds * 0.002)
            << c.name << " " << c.n;
}

TEST_F(TimersTest, Timer0TicksAtEveryBandOfRates) {
    struct Case {
        std::uint32_t tps, prescaler, divider, count;
        double clock_hz;
        emu::Time window;
    };
    // The count is clock_hz / tps, truncated to fit 16 bits: 400e3 / 11 gives 36363. The pairs 10
    // and 11, and 1000 and 1001, sit on either side of a change of settings. The fastest rate gets
    // a short window, since 20 ms already brings about 1311 interrupts.
    const Case cases[] = {
        {10, 49, 4, 4000, 40e3, kSecond},   {11, 4, 4, 36363, 400e3, kSecond},  {1000, 0, 3, 4000, 4e6, kSecond},
        {1001, 0, 0, 31968, 32e6, kSecond}, {65535, 0, 0, 488, 32e6, 20 * kMs},
    };
    for (const Case& c : cases) {
        start(false);
        init();
        call("timer3_start");  // prescaler 1 in use: timer 0's settings must leave it alone
        CountingHandler h = place_handler(BIT_TIMER0);
        call("timer0_open_tick", {h.entry, c.tps});
        EXPECT_EQ(peek32(TCFG0) & 0xFF, c.prescaler) << "tps " << c.tps;
        EXPECT_EQ((peek32(TCFG0) >> 8) & 0xFF, 199u) << "tps " << c.tps;
        EXPECT_EQ(peek32(TCFG1) & 0xF, c.divider) << "tps " << c.tps;
        EXPECT_EQ(peek32(TCNTB0), c.count) << "tps " << c.tps;
        // Bit 0 starts timer 0 and bit 3 reloads it. The one-shot mode tested below reads 0x1
        // instead.
        EXPECT_EQ(peek32(TCON) & 0xF, 0x9u) << "started with auto-reload";
        EXPECT_EQ(peek32(pISR_TIMER0), h.entry);
        // Both bits must be clear, as either the source's mask or the global one would block the
        // tick.
        EXPECT_EQ(peek32(INTMSK) & (BIT_TIMER0 | BIT_GLOBAL), 0u);
        EXPECT_NE(peek32(CLKCON) & 0x88, 0u);
        idle_for(c.window);
        // Uses the truncated count and not tps, because that is the rate the timer really runs at.
        // The margin of one run covers where the window falls within a period.
        double expected = emu::to_seconds(c.window) * c.clock_hz / c.count;
        EXPECT_NEAR(runs(h), expected, 1.0) << "tps " << c.tps;
        // The emulator's own count of served interrupts must agree with the handler's, so none was
        // lost or run twice.
        EXPECT_EQ(board->irq_timing.records()[kTimer0Source].count, runs(h));
    }
}

TEST_F(TimersTest, Timer0AfterOrEveryMilliseconds) {
    struct Case {
        std::uint32_t mode, tcon;
        std::uint32_t runs_in_two_seconds;
    };
    // Mode 1 repeats and mode 0 fires once. 500 ms at 10 kHz is a count of 5000.
    for (Case c : {Case{1, 0x9, 4}, Case{0, 0x1, 1}}) {
        start(false);
        init();
        CountingHandler h = place_handler(BIT_TIMER0);
        call("timer0_open_ms", {h.entry, 500, c.mode});
        EXPECT_EQ(peek32(TCFG0) & 0xFF, 199u);
        EXPECT_EQ(peek32(TCFG1) & 0xF, 4u);
        EXPECT_EQ(peek32(TCNTB0), 5000u);
        EXPECT_EQ(peek32(TCON) & 0xF, c.tcon);
        // The extra millisecond lets the fourth period, which ends right at two seconds, be served
        // before the count is read.
        idle_for(2 * kSecond + kMs);
        EXPECT_EQ(runs(h), c.runs_in_two_seconds) << "mode " << c.mode;
        EXPECT_EQ(peek32(pISR_TIMER0), h.entry) << "a one-shot timer stays open until closed";
    }
}

TEST_F(TimersTest, RequestsTimer0CannotTimeLeaveItClosed) {
    init();
    CountingHandler h = place_handler(BIT_TIMER0);
    struct Case {
        const char* name;
        std::uint32_t isr, a, b;
    };
    // Refused are a zero rate or time, a null handler, a mode other than 0 or 1, and 6554 ms,
    // whose 65540 counts exceed 16 bits. The tick cases carry an unused 0 as their last argument.
    const Case cases[] = {
        {"timer0_open_tick", h.entry, 0, 0},  {"timer0_open_tick", 0, 10, 0},      {"timer0_open_ms", h.entry, 0, 1},
        {"timer0_open_ms", h.entry, 6554, 1}, {"timer0_open_ms", h.entry, 100, 2}, {"timer0_open_ms", 0, 100, 1},
    };
    for (const Case& c : cases) {
        call("timer0_open_tick", {h.entry, 100});  // open before: the refusal closes it
        call(c.name, {c.isr, c.a, c.b});
        EXPECT_TRUE(timer0_closed()) << c.name << "(" << c.isr << ", " << c.a << ", " << c.b << ")";
    }
    std::uint32_t before = runs(h);
    idle_for(100 * kMs);
    EXPECT_EQ(runs(h), before);
    // 6553 ms is 65530 counts, and one millisecond more would pass 65535. This also shows that the
    // earlier refusals do not stop a valid request.
    call("timer0_open_ms", {h.entry, 6553, 0});
    EXPECT_EQ(peek32(TCNTB0), 65530u) << "the longest time it can count";
}

TEST_F(TimersTest, CloseStopsMasksAndGivesTheSlotBack) {
    init();
    CountingHandler h = place_handler(BIT_TIMER0);
    call("timer0_open_tick", {h.entry, 1000});
    // A nonzero compare value is planted so that the zero read back later must come from
    // timer0_close.
    poke32(TCMPB0, 77);
    call("timer0_close");
    EXPECT_TRUE(timer0_closed());
    EXPECT_EQ(peek32(TCNTB0), 0u);
    EXPECT_EQ(peek32(TCMPB0), 0u);
    EXPECT_EQ(peek32(TCON) & 0xF, 0u);
    EXPECT_EQ(peek32(INTMSK) & BIT_GLOBAL, 0u) << "the global bit stays unmasked";
    EXPECT_EQ(peek32(CLKCON) & 0x88, 0x88u) << "the timer clock stays on";
    std::uint32_t before = runs(h);
    // At 1000 ticks a second, a timer still running would add about ten runs in this time.
    idle_for(10 * kMs);
    EXPECT_EQ(runs(h), before);
}

}  // namespace

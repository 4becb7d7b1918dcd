// The PWM timers alone: clocks from mclk, prescaler and divider; counts observed in virtual
// time; one-shot and auto-reload expiries and their interrupts; the double-buffered count.
#include "register_access.hpp"

#include "core/scheduler.hpp"
#include "soc/clock_power.hpp"
#include "soc/interrupt_controller.hpp"
#include "soc/pwm_timers.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace emu;

namespace {

std::string tcntb(unsigned n) { return "TCNTB" + std::to_string(n); }
std::string tcmpb(unsigned n) { return "TCMPB" + std::to_string(n); }
std::string tcnto(unsigned n) { return "TCNTO" + std::to_string(n); }
constexpr unsigned tcon_shift(unsigned n) { return n == 0 ? 0 : 4 + 4 * n; }
constexpr Time kUs = kTicksPerUs;

class PwmTimersTest : public ::testing::Test {
protected:
    PwmTimersTest() {
        diagnostics.sink = [](const std::string&) {};
        // The board's wiring of the timers: their clock and their interrupt requests.
        clock.mclk_changed.connect([this](std::uint64_t) { timers.clock_changed(); });
        timers.expired.connect([this](unsigned n) { intc.raise(source::kTimer[n]); });
        modeltest::set(clock, "PLLCON", 0x38021);  // 64 MHz
    }
    void run_for(Time d) { scheduler.run_until(scheduler.now() + d); }
    std::uint32_t reg(const std::string& name) { return modeltest::get(timers, name); }
    void set(const std::string& name, std::uint32_t value) { modeltest::set(timers, name, value); }
    // The firmware's way: manual update with the given mode, then start.
    void start(unsigned n, std::uint32_t count, bool reload) {
        set(tcntb(n), count);
        std::uint32_t mode = reload ? (n == 5 ? 4u : 8u) : 0u;
        std::uint32_t field = (n == 5 ? 7u : 0xFu) << tcon_shift(n);
        set("TCON", (reg("TCON") & ~field) | ((mode | 2) << tcon_shift(n)));
        set("TCON", (reg("TCON") & ~field) | ((mode | 1) << tcon_shift(n)));
    }
    bool pending(unsigned n) const { return intc.pending() & (1u << source::kTimer[n]); }

    Scheduler scheduler;
    Diagnostics diagnostics;
    ClockPower clock{diagnostics};
    InterruptController intc{diagnostics};
    PwmTimers timers{scheduler, clock, diagnostics};
};

TEST_F(PwmTimersTest, TimerClockIsMclkOverPrescalerAndDivider) {
    struct Case {
        unsigned timer;
        std::uint32_t tcfg0, tcfg1;
        std::uint64_t hz;
    };
    const Case cases[] = {
        {3, 199u << 8, 4u << 12, 10'000},  // the stopwatch: 64 MHz / 200 / 32
        {3, 0, 0, 32'000'000},             // the 1 ms delay
        {3, 63u << 8, 4u << 12, 31'250},   // the 1 s delay
        {0, 49, 4, 40'000},                // timer 0, 1..10 ticks per second
        {0, 0, 3, 4'000'000},
        {1, 4, 1u << 4, 3'200'000},        // timer 1 shares prescaler 0; divider 1/4
        {2, 9u << 8, 2u << 8, 800'000},    // timer 2 shares prescaler 1; 1/8
        {4, 99u << 16, 4u << 16, 20'000},  // timers 4 and 5: prescaler 2
        {5, 1u << 16, 0, 16'000'000},
    };
    for (const Case& c : cases) {
        set("TCFG0", c.tcfg0);
        set("TCFG1", c.tcfg1);
        EXPECT_EQ(timers.clock_period(c.timer), kTicksPerSecond / c.hz) << "timer " << c.timer;
    }
    set("TCFG1", 5u << 12);
    EXPECT_EQ(timers.clock_period(3), 0u) << "divider code 5 selects the external clock, unconnected";
}

TEST_F(PwmTimersTest, StopwatchCountsDownAtTenKilohertzAndStopsAtZero) {
    set("TCFG0", 199u << 8);
    set("TCFG1", 4u << 12);
    start(3, 0xFFFF, false);
    EXPECT_EQ(reg(tcnto(3)), 0xFFFFu) << "the manual update loaded the count at once";
    run_for(250'000 * kUs + 50 * kUs);
    EXPECT_EQ(reg(tcnto(3)), 0xFFFFu - 2500);
    EXPECT_EQ(modeltest::stable_until(timers, tcnto(3)), 250'100 * kUs)
        << "a poll of the count is idle until the next clock";
    EXPECT_EQ(modeltest::stable_until(timers, "TCON"), kNever);
    set("TCON", reg("TCON") & ~(1u << 16));  // stop
    run_for(kTicksPerSecond);
    EXPECT_EQ(reg(tcnto(3)), 0xFFFFu - 2500) << "a stopped timer keeps its count";
    EXPECT_FALSE(pending(3));
    set("TCON", reg("TCON") | (1u << 16));  // start again without an update: counts on from there
    run_for(7 * kTicksPerSecond);
    EXPECT_EQ(reg(tcnto(3)), 0u);
    EXPECT_FALSE(timers.running(3)) << "one-shot: stopped at 0";
    EXPECT_TRUE(pending(3));
    EXPECT_EQ(timers.expiries(3), 1u);
}

TEST_F(PwmTimersTest, OneShotExpiresAfterExactlyCountClocks) {
    set("TCFG0", 199u << 8);
    set("TCFG1", 4u << 12);
    start(3, 50, false);  // 5 ms
    run_for(4'999 * kUs);
    EXPECT_EQ(reg(tcnto(3)), 1u);
    EXPECT_FALSE(pending(3));
    run_for(1 * kUs);
    EXPECT_EQ(reg(tcnto(3)), 0u);
    EXPECT_TRUE(pending(3));
    // Rewriting TCON for another timer with timer 3's start bit still set does not restart it.
    modeltest::set(intc, "I_ISPC", ~0u);
    set("TCON", reg("TCON") | 0x8);
    run_for(10'000 * kUs);
    EXPECT_EQ(reg(tcnto(3)), 0u);
    EXPECT_FALSE(pending(3));
}

TEST_F(PwmTimersTest, AutoReloadRaisesEveryPeriodAndTakesANewCountAtTheNextReload) {
    set("TCFG0", 49);
    set("TCFG1", 4);       // timer 0 at 40 kHz
    start(0, 4000, true);  // 10 per second
    run_for(kTicksPerSecond + kUs);
    EXPECT_EQ(timers.expiries(0), 10u);
    EXPECT_TRUE(pending(0));
    EXPECT_EQ(reg(tcnto(0)), 4000u) << "just reloaded at 1 s";
    set(tcntb(0), 2000);
    EXPECT_EQ(reg(tcntb(0)), 2000u);
    run_for(25'000 * kUs);
    EXPECT_EQ(reg(tcnto(0)), 3000u) << "the running period is untouched by the buffer write";
    run_for(75'000 * kUs);
    EXPECT_EQ(timers.expiries(0), 11u);
    run_for(500'000 * kUs);
    EXPECT_EQ(timers.expiries(0), 21u) << "20 per second from the reload on";
    set("TCON", reg("TCON") & ~0x8u);  // auto-reload off: the running period is the last
    run_for(kTicksPerSecond);
    EXPECT_EQ(timers.expiries(0), 22u);
    EXPECT_FALSE(timers.running(0));
}

TEST_F(PwmTimersTest, ACountOfZeroExpiresAtTheNextClockAndTimerFiveHasItsOwnBits) {
    set("TCFG0", 0);
    set("TCFG1", 0);  // 32 MHz for every timer
    start(5, 0, false);
    run_for(kTicksPerSecond / 32'000'000);
    EXPECT_TRUE(pending(5));
    EXPECT_EQ(intc.pending(), 1u << 8) << "TIMER5 is source 8";
    start(5, 320, true);  // bit 26 is timer 5's auto-reload
    run_for(100 * kUs + kUs / 2);
    EXPECT_EQ(timers.expiries(5), 1u + 10u);
}

TEST_F(PwmTimersTest, ACountInFlightFollowsAChangeOfMclk) {
    set("TCFG0", 199u << 8);
    set("TCFG1", 4u << 12);
    start(3, 0xFFFF, false);
    run_for(100'000 * kUs);
    EXPECT_EQ(reg(tcnto(3)), 0xFFFFu - 1000);
    modeltest::set(clock, "PLLCON", 0x38022);  // SDIV 2: 32 MHz, the timer at 5 kHz
    run_for(100'000 * kUs);
    EXPECT_EQ(reg(tcnto(3)), 0xFFFFu - 1500);
}

TEST_F(PwmTimersTest, OutputGoesHighAtTheCompareValueAndLowAtTheReload) {
    set("TCFG0", 0);
    set("TCFG1", 0);
    set(tcmpb(0), 100);
    start(0, 400, true);  // 12.5 us period, output high for its last 100 clocks
    run_for(kUs);         // count 368
    EXPECT_FALSE(timers.output(0));
    run_for(9'500 * kTicksPerUs / 1000);  // 10.5 us: count 64
    EXPECT_TRUE(timers.output(0));
    set("TCON", reg("TCON") | 0x4);  // inverter
    EXPECT_FALSE(timers.output(0));
    set(tcnto(0), 5);
    EXPECT_EQ(diagnostics.refused_count(Refusal::ReadOnly), 1u) << "TCNTO0 is read-only: a write is reported";
    EXPECT_EQ(timers.count(0), 64u) << "and has no effect";
}

}  // namespace

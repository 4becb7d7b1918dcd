// Software delays calibrated once against timer 3, timer 3 as a 0.1 ms stopwatch, timeout and
// hardware-timed delay, and timer 0 as a periodic or one-shot interrupt for a caller's handler.
//
// Requests the hardware cannot time are refused rather than approximated:
// - timer3_start_timeout(0) leaves timer 3 expired (count 0), so timer3_timeout() reports the
//   timeout at once; started with a count of 0 the timer would never show a count to poll for.
// - timer0_open_tick with tps 0, timer0_open_ms with ms 0, ms above 6553 (ms x 10 no longer fits
//   the 16-bit count) or a mode other than TIMER_ONE_SHOT / TIMER_INTERVAL, and either with a
//   null handler, leave timer 0 closed: no interrupt ever comes at a rate nobody asked for.
#include "timers.h"
#include "power.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "system.h"

static uint32 loop_ms = 0;  // delay-loop iterations per millisecond, 0 until calibrated
static uint32 loop_s = 0;   // delay-loop iterations per second

namespace {

constexpr uint32 CALIBRATION_LOOPS = 1000000;
constexpr uint32 COUNTS_PER_SECOND = 10000;  // the stopwatch's 0.1 ms counts

// TCFG1 divider codes
constexpr uint32 DIV_2 = 0, DIV_16 = 3, DIV_32 = 4;

// TCON fields of timer 0 (bits 3..0) and timer 3 (bits 19..16)
constexpr uint32 TCON_START = 0x1, TCON_UPDATE = 0x2, TCON_RELOAD = 0x8;
constexpr uint32 TIMER0_SHIFT = 0, TIMER3_SHIFT = 16;

constexpr uint32 TIMER0_MS_PRESCALER = 199;  // with 1/32: 10 kHz at 64 MHz
constexpr uint32 TIMER0_MS_MAX = 6553;       // ms x 10 must fit the 16-bit count buffer
static_assert(TIMER0_MS_MAX * 10 <= 0xFFFF && (TIMER0_MS_MAX + 1) * 10 > 0xFFFF);

// Timer-0 settings for each band of ticks per second, fixed for a 64 MHz mclk: the count is
// clock / tps, and the band is chosen so that the count keeps as many bits as 16 allow.
struct TickBand {
    uint32 max_tps, prescaler, divider, clock_hz;
};
constexpr TickBand TICK_BANDS[] = {
    {10, 49, DIV_32, 40000},
    {100, 4, DIV_32, 400000},
    {1000, 0, DIV_16, 4000000},
    {65535, 0, DIV_2, 32000000},
};

constexpr bool bands_are_sound() {
    uint32 min_tps = 1;
    for (const TickBand &b : TICK_BANDS) {
        if (64000000 / (b.prescaler + 1) / (2u << b.divider) != b.clock_hz) return false;
        if (b.clock_hz / min_tps > 0xFFFF) return false;  // the count fits 16 bits
        min_tps = b.max_tps + 1;
    }
    return min_tps == 65536;  // every tps from 1 to 65535 has a band
}
static_assert(bands_are_sound());

// The one delay loop: calibration and every software delay run this very code, so the
// measured rate holds for the delays. The counter lives in memory and is volatile, so each
// pass reads it, writes it back decremented and reads it again to compare.
__attribute__((noinline, noclone)) void delay_loop(uint32 iterations) {
    volatile uint32 count = iterations;
    while (count != 0) count = count - 1;
}

void set_field(volatile uint32 &reg, uint32 shift, uint32 width_mask, uint32 value) {
    reg = (reg & ~(width_mask << shift)) | ((value & width_mask) << shift);
}

// Loads timer 3 with `count` at the given clock and starts it one-shot. The manual update has
// put the count into the counter, so the poll ends at once for any count but 0.
void timer3_run(uint32 prescaler, uint32 divider, uint16 count) {
    set_field(TCFG0, 8, 0xFF, prescaler);
    set_field(TCFG1, 12, 0xF, divider);
    TCNTB3 = count;
    set_field(TCON, TIMER3_SHIFT, 0xF, TCON_UPDATE);
    set_field(TCON, TIMER3_SHIFT, 0xF, TCON_START);
    while (TCNTO3 == 0) {}
}

// 0.1 ms per count for any mclk that is a multiple of 320 kHz up to 81.92 MHz.
uint32 stopwatch_prescaler(void) { return ((mclk / 320000) & 0xFF) - 1; }

void timer3_passes(uint16 n, uint32 prescaler, uint32 divider, uint32 count) {
    for (; n != 0; --n) {
        timer3_run(prescaler, divider, static_cast<uint16>(count));
        while (TCNTO3 != 0) {}
    }
}

void timer0_install(void (*isr)(void)) {
    CLKCON = CLKCON | (1u << TIMER) | (1u << BDMA);
    pISR_TIMER0 = isr;
    I_ISPC = BIT_TIMER0;
    INTMSK = INTMSK & ~(BIT_GLOBAL | BIT_TIMER0);
}

void timer0_start(uint32 prescaler, uint32 divider, uint32 count, uint32 reload) {
    set_field(TCFG0, 0, 0xFF, prescaler);
    set_field(TCFG1, 0, 0xF, divider);
    TCNTB0 = count & 0xFFFF;
    set_field(TCON, TIMER0_SHIFT, 0xF, reload | TCON_UPDATE);
    set_field(TCON, TIMER0_SHIFT, 0xF, reload | TCON_START);
}

void sw_delay_init(void) {
    timer3_start();
    delay_loop(CALIBRATION_LOOPS);
    uint32 ticks = timer3_stop();
    if (ticks == 0) ticks = 1;  // a loop faster than one count still gets a finite rate
    loop_s = static_cast<uint32>(static_cast<uint64>(CALIBRATION_LOOPS) * COUNTS_PER_SECOND / ticks);
    loop_ms = loop_s / 1000;
}

}  // namespace

extern "C" void timers_init(void) {
    power_on(TIMER);
    TCFG0 = 0;
    TCFG1 = 0;
    TCNTB0 = 0;
    TCMPB0 = 0;
    TCNTB1 = 0;
    TCMPB1 = 0;
    TCNTB2 = 0;
    TCMPB2 = 0;
    TCNTB3 = 0;
    TCMPB3 = 0;
    TCNTB4 = 0;
    TCMPB4 = 0;
    TCNTB5 = 0;
    TCON = 0x02222202;  // load every counter with 0, all stopped, no auto-reload
    TCON = 0;
    sw_delay_init();
}

extern "C" void sw_delay_ms(uint16 n) { delay_loop(n * loop_ms); }

extern "C" void sw_delay_s(uint16 n) { delay_loop(n * loop_s); }

extern "C" void timer3_delay_ms(uint16 n) { timer3_passes(n, 0, DIV_2, mclk / 2000); }

extern "C" void timer3_delay_s(uint16 n) { timer3_passes(n, 63, DIV_32, mclk >> 11); }

extern "C" void timer3_start(void) { timer3_run(stopwatch_prescaler(), DIV_32, 0xFFFF); }

extern "C" uint16 timer3_stop(void) {
    TCON = TCON & ~(TCON_START << TIMER3_SHIFT);
    return static_cast<uint16>(0xFFFF - (TCNTO3 & 0xFFFF));
}

extern "C" void timer3_start_timeout(uint16 n) {
    if (n == 0) {
        TCNTB3 = 0;
        set_field(TCON, TIMER3_SHIFT, 0xF, TCON_UPDATE);
        set_field(TCON, TIMER3_SHIFT, 0xF, 0);
        return;
    }
    timer3_run(stopwatch_prescaler(), DIV_32, n);
}

extern "C" uint16 timer3_timeout(void) { return TCNTO3 == 0 ? 1 : 0; }

extern "C" void timer0_open_tick(void (*isr)(void), uint16 tps) {
    if (isr == nullptr || tps == 0) {
        timer0_close();
        return;
    }
    timer0_install(isr);
    for (const TickBand &b : TICK_BANDS) {
        if (tps <= b.max_tps) {
            timer0_start(b.prescaler, b.divider, b.clock_hz / tps, TCON_RELOAD);
            return;
        }
    }
}

extern "C" void timer0_open_ms(void (*isr)(void), uint16 ms, uint8 mode) {
    if (isr == nullptr || ms == 0 || ms > TIMER0_MS_MAX || (mode != TIMER_ONE_SHOT && mode != TIMER_INTERVAL)) {
        timer0_close();
        return;
    }
    timer0_install(isr);
    timer0_start(TIMER0_MS_PRESCALER, DIV_32, ms * 10u, mode == TIMER_INTERVAL ? TCON_RELOAD : 0);
}

extern "C" void timer0_close(void) {
    TCNTB0 = 0;
    TCMPB0 = 0;
    set_field(TCON, TIMER0_SHIFT, 0xF, TCON_UPDATE);
    set_field(TCON, TIMER0_SHIFT, 0xF, 0);
    INTMSK = INTMSK | BIT_TIMER0;
    pISR_TIMER0 = isr_TIMER0_dummy;
}

#include "pwm_timers.hpp"

#include <algorithm>

namespace emu {
namespace {

constexpr std::uint32_t kTcfg0 = 0x00, kTcfg1 = 0x04, kTcon = 0x08;
constexpr std::uint32_t kFirstTimer = 0x0C, kTimerStride = 0x0C;
constexpr std::uint32_t kTcntb5 = 0x48, kTcnto5 = 0x4C;
// Start, manual update, inverter, auto-reload (and dead zone) of timers 0..4; start, manual
// update and auto-reload of timer 5.
constexpr std::uint32_t kTconBits = 0x1F | 0xF00 | 0xF000 | 0xF0000 | 0xF00000 | 0x7000000;
constexpr unsigned kStart = 0, kUpdate = 1, kInverter = 2;

}  // namespace

PwmTimers::PwmTimers(Scheduler& scheduler, ClockPower& clock, InterruptController& intc, Diagnostics& diagnostics)
    : scheduler_(scheduler), clock_(clock), intc_(intc), diagnostics_(diagnostics),
      expiry_{{Event(scheduler), Event(scheduler), Event(scheduler), Event(scheduler), Event(scheduler), Event(scheduler)}} {
    clock_.on_mclk_change([this](std::uint64_t) { clock_changed(); });
}

Time PwmTimers::clock_period(unsigned timer) const {
    unsigned code = (tcfg1_ >> (4 * timer)) & 0xF;
    if (code > 4 || clock_.mclk() == 0) return 0;
    std::uint64_t prescaler = ((tcfg0_ >> (8 * (timer / 2))) & 0xFF) + 1;
    return kTicksPerSecond * prescaler * (2u << code) / clock_.mclk();
}

std::uint64_t PwmTimers::clocks_since_origin(const Timer& t) const {
    if (!t.running || t.period == 0) return 0;
    return (scheduler_.now() - t.origin) / t.period;
}

std::uint32_t PwmTimers::count_after(const Timer& t, unsigned timer, std::uint64_t clocks) const {
    std::uint64_t first = std::max<std::uint64_t>(t.loaded, 1);
    if (clocks < first) return t.loaded - static_cast<std::uint32_t>(clocks);
    if (!auto_reload(timer) || t.count_buffer == 0) return 0;
    // Only between an expiry and its event, within one block of instructions.
    return t.count_buffer - static_cast<std::uint32_t>((clocks - first) % t.count_buffer);
}

std::uint32_t PwmTimers::count(unsigned timer) const {
    const Timer& t = timers_[timer];
    if (!t.running) return t.loaded;
    return count_after(t, timer, clocks_since_origin(t));
}

bool PwmTimers::output(unsigned timer) const {
    if (timer >= 5) return false;
    bool high = timers_[timer].running && count(timer) <= timers_[timer].compare;
    return high != tcon_bit(timer, kInverter);
}

void PwmTimers::settle(unsigned timer) {
    Timer& t = timers_[timer];
    // An expiry already due runs first, so that no interrupt is lost to a reprogramming.
    while (expiry_[timer].pending() && expiry_[timer].when() <= scheduler_.now()) {
        Time at = expiry_[timer].when();
        expiry_[timer].cancel();
        expire(timer, at);
    }
    if (!t.running) return;
    std::uint64_t clocks = clocks_since_origin(t);
    t.loaded = count_after(t, timer, clocks);
    t.origin += clocks * t.period;
}

void PwmTimers::schedule(unsigned timer) {
    Timer& t = timers_[timer];
    if (!t.running || t.period == 0) {
        expiry_[timer].cancel();
        return;
    }
    Time at = t.origin + std::max<std::uint64_t>(t.loaded, 1) * t.period;
    expiry_[timer].at(at, [this, timer, at] { expire(timer, at); });
}

void PwmTimers::expire(unsigned timer, Time at) {
    Timer& t = timers_[timer];
    ++t.expiries;
    intc_.raise(source(timer));
    t.origin = at;
    if (auto_reload(timer)) {
        t.loaded = t.count_buffer;
        t.compare = t.compare_buffer;
        schedule(timer);
    } else {
        t.loaded = 0;
        t.running = false;
    }
}

void PwmTimers::write_tcon(std::uint32_t value) {
    std::uint32_t old = tcon_;
    for (unsigned i = 0; i < kTimers; ++i) settle(i);
    tcon_ = value & kTconBits;
    for (unsigned i = 0; i < kTimers; ++i) {
        Timer& t = timers_[i];
        unsigned shift = tcon_shift(i);
        bool was_enabled = ((old >> shift) & 3u) == 1;  // start set, manual update clear
        bool enabled = ((tcon_ >> shift) & 3u) == 1;
        if (tcon_bit(i, kUpdate)) {
            t.loaded = t.count_buffer;
            t.compare = t.compare_buffer;
            t.running = false;
        }
        if (enabled && !was_enabled) {
            t.running = true;
            t.origin = scheduler_.now();
            t.period = clock_period(i);
            if (!clock_.clock_on(kTimerBlockClock) && !warned_gated_) {
                warned_gated_ = true;
                diagnostics_.warn("a PWM timer was started with the timer clock off (CLKCON bit 3): on the board it "
                                  "would not count; switch the block on with power_on(TIMER) first");
            }
            if (t.period == 0 && !warned_external_) {
                warned_external_ = true;
                diagnostics_.warn("a PWM timer was started on an external TCLK input (TCFG1 divider code above 4): "
                                  "nothing drives it on this board, so it does not count");
            }
        } else if (!enabled && was_enabled) {
            t.running = false;
        }
        schedule(i);
    }
}

void PwmTimers::clock_changed() {
    for (unsigned i = 0; i < kTimers; ++i) {
        settle(i);
        timers_[i].period = clock_period(i);
        if (timers_[i].running) schedule(i);
    }
}

Time PwmTimers::stable_until(std::uint32_t offset) const {
    unsigned timer = kTimers;
    if (offset == kTcnto5) timer = 5;
    else if (offset >= kFirstTimer && offset < kTcntb5 && (offset - kFirstTimer) % kTimerStride == 0x8)
        timer = (offset - kFirstTimer) / kTimerStride;
    if (timer == kTimers) return kNever;
    const Timer& t = timers_[timer];
    if (!t.running || t.period == 0) return kNever;
    return t.origin + (clocks_since_origin(t) + 1) * t.period;
}

std::optional<std::uint32_t> PwmTimers::read(std::uint32_t offset, unsigned) {
    if (offset == kTcfg0) return tcfg0_;
    if (offset == kTcfg1) return tcfg1_;
    if (offset == kTcon) return tcon_;
    if (offset == kTcntb5) return timers_[5].count_buffer;
    if (offset == kTcnto5) return count(5);
    if (offset < kFirstTimer || offset >= kTcntb5) return std::nullopt;
    unsigned timer = (offset - kFirstTimer) / kTimerStride;
    switch ((offset - kFirstTimer) % kTimerStride) {
        case 0x0: return timers_[timer].count_buffer;
        case 0x4: return timers_[timer].compare_buffer;
        case 0x8: return count(timer);
        default: return std::nullopt;
    }
}

bool PwmTimers::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    if (offset == kTcfg0 || offset == kTcfg1) {
        if (offset == kTcfg0) tcfg0_ = value;
        else {
            tcfg1_ = value & 0x0FFFFFFF;
            if ((tcfg1_ >> 24) && !warned_dma_) {
                warned_dma_ = true;
                diagnostics_.warn("PWM timer DMA requests (TCFG1 bits 27..24) are not modelled: the timer still "
                                  "raises its interrupt");
            }
        }
        clock_changed();
        return true;
    }
    if (offset == kTcon) {
        write_tcon(value);
        return true;
    }
    // Count and compare buffers take effect at the next manual update or reload.
    if (offset == kTcntb5) {
        timers_[5].count_buffer = value & 0xFFFF;
        return true;
    }
    if (offset < kFirstTimer || offset >= kTcntb5) return false;
    unsigned timer = (offset - kFirstTimer) / kTimerStride;
    switch ((offset - kFirstTimer) % kTimerStride) {
        case 0x0: timers_[timer].count_buffer = value & 0xFFFF; return true;
        case 0x4: timers_[timer].compare_buffer = value & 0xFFFF; return true;
        default: return false;  // TCNTOn is read-only
    }
}

}  // namespace emu

#include "pwm_timers.hpp"

#include <algorithm>

namespace emu {
namespace {

// clang-format off
constexpr Field kTcfg0Fields[] = {
    {"PRESCALER0", 0, 8, "timers 0 and 1"}, {"PRESCALER1", 8, 8, "timers 2 and 3"},
    {"PRESCALER2", 16, 8, "timers 4 and 5"}, {"DEAD_ZONE", 24, 8},
};
// clang-format on
// clang-format off
constexpr Field kTcfg1Fields[] = {
    {"MUX0", 0, 4, "divider of timer 0: 1/2^(code + 1), codes above 4 TCLK"}, {"MUX1", 4, 4}, {"MUX2", 8, 4},
    {"MUX3", 12, 4}, {"MUX4", 16, 4}, {"MUX5", 20, 4}, {"DMA", 24, 4, "which timer requests DMA"},
};
// clang-format on
// clang-format off
constexpr Field kTconFields[] = {
    {"T0_START", 0, 1},  {"T0_UPDATE", 1, 1, "manual update: load the count buffer"}, {"T0_INVERTER", 2, 1},
    {"T0_RELOAD", 3, 1}, {"DEAD_ZONE", 4, 1},
    {"T1_START", 8, 1},  {"T1_UPDATE", 9, 1},  {"T1_INVERTER", 10, 1}, {"T1_RELOAD", 11, 1},
    {"T2_START", 12, 1}, {"T2_UPDATE", 13, 1}, {"T2_INVERTER", 14, 1}, {"T2_RELOAD", 15, 1},
    {"T3_START", 16, 1}, {"T3_UPDATE", 17, 1}, {"T3_INVERTER", 18, 1}, {"T3_RELOAD", 19, 1},
    {"T4_START", 20, 1}, {"T4_UPDATE", 21, 1}, {"T4_INVERTER", 22, 1}, {"T4_RELOAD", 23, 1},
    {"T5_START", 24, 1}, {"T5_UPDATE", 25, 1}, {"T5_RELOAD", 26, 1},
};
// clang-format on
constexpr Field kCountFields[] = {{"COUNT", 0, 16}};
// Start, manual update, inverter, auto-reload (and dead zone) of timers 0..4; start, manual
// update and auto-reload of timer 5.
constexpr std::uint32_t kTconBits = fields_mask(kTconFields, "T0_START", "T5_RELOAD");

// Each timer's fields in the registers the timers share: two timers a prescaler, each its own
// divider and control bits. Timer 5 has no output, so no inverter: its field is empty.
struct TimerFields {
    Field prescaler, divider, start, update, inverter, reload;
};
consteval TimerFields timer_fields(std::string_view prescaler, std::string_view divider, std::string_view start,
                                   std::string_view update, std::string_view inverter, std::string_view reload) {
    return {field(kTcfg0Fields, prescaler),
            field(kTcfg1Fields, divider),
            field(kTconFields, start),
            field(kTconFields, update),
            inverter.empty() ? Field{} : field(kTconFields, inverter),
            field(kTconFields, reload)};
}
constexpr TimerFields kTimerFields[PwmTimers::kTimers] = {
    timer_fields("PRESCALER0", "MUX0", "T0_START", "T0_UPDATE", "T0_INVERTER", "T0_RELOAD"),
    timer_fields("PRESCALER0", "MUX1", "T1_START", "T1_UPDATE", "T1_INVERTER", "T1_RELOAD"),
    timer_fields("PRESCALER1", "MUX2", "T2_START", "T2_UPDATE", "T2_INVERTER", "T2_RELOAD"),
    timer_fields("PRESCALER1", "MUX3", "T3_START", "T3_UPDATE", "T3_INVERTER", "T3_RELOAD"),
    timer_fields("PRESCALER2", "MUX4", "T4_START", "T4_UPDATE", "T4_INVERTER", "T4_RELOAD"),
    timer_fields("PRESCALER2", "MUX5", "T5_START", "T5_UPDATE", "", "T5_RELOAD"),
};
constexpr Field kDmaSelect = field(kTcfg1Fields, "DMA");

constexpr Register count_buffer(std::string_view name, std::uint32_t offset) {
    return {.name = name,
            .offset = offset,
            .description = "Count buffer: loaded at the next update or reload",
            .writable = 0xFFFF,
            .storage = Storage::Model,
            .fields = kCountFields};
}
constexpr Register compare_buffer(std::string_view name, std::uint32_t offset) {
    return {.name = name,
            .offset = offset,
            .description = "Compare buffer",
            .writable = 0xFFFF,
            .storage = Storage::Model,
            .fields = kCountFields};
}
constexpr Register count_observation(std::string_view name, std::uint32_t offset) {
    return {.name = name,
            .offset = offset,
            .description = "The count now",
            .read_only = 0xFFFF,
            .access = Access::ReadOnly,
            .storage = Storage::Model,
            .live = true,
            .fields = kCountFields};
}

// clang-format off
constexpr Register kRegisters[] = {
    {.name = "TCFG0", .offset = 0x00, .description = "Prescalers and dead zone", .writable = 0xFFFFFFFF,
     .fields = kTcfg0Fields},
    {.name = "TCFG1", .offset = 0x04, .description = "Dividers and DMA", .writable = 0x0FFFFFFF, .fields = kTcfg1Fields},
    {.name = "TCON", .offset = 0x08, .description = "Timer control", .writable = kTconBits, .storage = Storage::Model,
     .fields = kTconFields},
    count_buffer("TCNTB0", 0x0C), compare_buffer("TCMPB0", 0x10), count_observation("TCNTO0", 0x14),
    count_buffer("TCNTB1", 0x18), compare_buffer("TCMPB1", 0x1C), count_observation("TCNTO1", 0x20),
    count_buffer("TCNTB2", 0x24), compare_buffer("TCMPB2", 0x28), count_observation("TCNTO2", 0x2C),
    count_buffer("TCNTB3", 0x30), compare_buffer("TCMPB3", 0x34), count_observation("TCNTO3", 0x38),
    count_buffer("TCNTB4", 0x3C), compare_buffer("TCMPB4", 0x40), count_observation("TCNTO4", 0x44),
    count_buffer("TCNTB5", 0x48), count_observation("TCNTO5", 0x4C),  // timer 5 has no output to compare
};
// clang-format on
constexpr unsigned TCFG0 = register_index(kRegisters, "TCFG0"), TCFG1 = register_index(kRegisters, "TCFG1"),
                   TCON = register_index(kRegisters, "TCON");
constexpr unsigned kTcntb[PwmTimers::kTimers] = {
    register_index(kRegisters, "TCNTB0"), register_index(kRegisters, "TCNTB1"), register_index(kRegisters, "TCNTB2"),
    register_index(kRegisters, "TCNTB3"), register_index(kRegisters, "TCNTB4"), register_index(kRegisters, "TCNTB5")};
constexpr unsigned kTcmpb[PwmTimers::kTimers - 1] = {
    register_index(kRegisters, "TCMPB0"), register_index(kRegisters, "TCMPB1"), register_index(kRegisters, "TCMPB2"),
    register_index(kRegisters, "TCMPB3"), register_index(kRegisters, "TCMPB4")};
constexpr unsigned kTcnto[PwmTimers::kTimers] = {
    register_index(kRegisters, "TCNTO0"), register_index(kRegisters, "TCNTO1"), register_index(kRegisters, "TCNTO2"),
    register_index(kRegisters, "TCNTO3"), register_index(kRegisters, "TCNTO4"), register_index(kRegisters, "TCNTO5")};

// The timer whose register `index` is in `list`, or kTimers.
template <std::size_t N>
unsigned timer_of(const unsigned (&list)[N], unsigned index) {
    for (unsigned t = 0; t < N; ++t)
        if (list[t] == index) return t;
    return PwmTimers::kTimers;
}

}  // namespace

bool PwmTimers::auto_reload(unsigned timer) const { return kTimerFields[timer].reload.is_set(tcon_); }

PwmTimers::PwmTimers(Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics)
    : Device("PWM timers", "PWM", kRegisters, diagnostics),
      scheduler_(scheduler),
      clock_(clock),
      diagnostics_(diagnostics),
      expiry_{{Event(scheduler), Event(scheduler), Event(scheduler), Event(scheduler), Event(scheduler),
               Event(scheduler)}} {}

std::uint32_t PwmTimers::tcfg0() const { return value(TCFG0); }
std::uint32_t PwmTimers::tcfg1() const { return value(TCFG1); }

Time PwmTimers::clock_period(unsigned timer) const {
    unsigned code = kTimerFields[timer].divider.get(tcfg1());
    if (code > 4 || clock_.mclk() == 0 || !clock_running()) return 0;
    std::uint64_t prescaler = kTimerFields[timer].prescaler.get(tcfg0()) + 1;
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
    return high != kTimerFields[timer].inverter.is_set(tcon_);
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
    // A timer that cannot count (its clock gated, an undriven TCLK) holds its count from now.
    t.origin = t.period ? t.origin + clocks * t.period : scheduler_.now();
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
    expired(timer);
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
    tcon_ = value;
    for (unsigned i = 0; i < kTimers; ++i) {
        Timer& t = timers_[i];
        const TimerFields& f = kTimerFields[i];
        // Counting: started, and not held by a manual update.
        bool was_enabled = f.start.is_set(old) && !f.update.is_set(old);
        bool enabled = f.start.is_set(tcon_) && !f.update.is_set(tcon_);
        if (f.update.is_set(tcon_)) {
            t.loaded = t.count_buffer;
            t.compare = t.compare_buffer;
            t.running = false;
        }
        if (enabled && !was_enabled) {
            t.running = true;
            t.origin = scheduler_.now();
            t.period = clock_period(i);
            if (t.period == 0 && !warned_external_) {
                warned_external_ = true;
                diagnostics_.warn(
                    "a PWM timer was started on an external TCLK input (TCFG1 divider code above 4): "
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

std::uint32_t PwmTimers::read_live(unsigned index, unsigned element, Time& holds_until) {  // TCNTOn
    const Timer& t = timers_[timer_of(kTcnto, index)];
    holds_until = !t.running || t.period == 0 ? kNever : t.origin + (clocks_since_origin(t) + 1) * t.period;
    return read_register(index, element, true);
}

std::uint32_t PwmTimers::read_register(unsigned index, unsigned, bool) {
    if (index == TCON) return tcon_;
    if (unsigned t = timer_of(kTcntb, index); t < kTimers) return timers_[t].count_buffer;
    if (unsigned t = timer_of(kTcmpb, index); t < kTimers) return timers_[t].compare_buffer;
    return count(timer_of(kTcnto, index));
}

void PwmTimers::write_register(unsigned index, unsigned, std::uint32_t value) {
    if (index == TCFG1 && kDmaSelect.get(value) && !warned_dma_) {
        warned_dma_ = true;
        diagnostics_.warn(
            "PWM timer DMA requests (TCFG1 bits 27..24) are not modelled: the timer still "
            "raises its interrupt");
    }
    if (index == TCFG0 || index == TCFG1) return clock_changed();
    if (index == TCON) return write_tcon(value);
    // Count and compare buffers take effect at the next manual update or reload.
    if (unsigned t = timer_of(kTcntb, index); t < kTimers) timers_[t].count_buffer = value;
    else timers_[timer_of(kTcmpb, index)].compare_buffer = value;
}

void PwmTimers::model_state(StateArchive& archive) {
    archive(timers_, tcon_, warned_external_, warned_dma_);
    for (const Timer& t : timers_) {
        archive.check(
            t.count_buffer <= 0xFFFF && t.compare_buffer <= 0xFFFF && t.compare <= 0xFFFF && t.loaded <= 0xFFFF,
            "a timer's count wider than its 16 bits");
        archive.check(t.origin <= scheduler_.now(), "a timer counting from a time to come");
    }
    for (unsigned timer = 0; timer < kTimers; ++timer)
        archive.event(expiry_[timer], [this, timer] { expire(timer, expiry_[timer].when()); });
}

void PwmTimers::check_loaded(StateArchive& archive) const {
    for (unsigned timer = 0; timer < kTimers; ++timer)
        archive.check(!timers_[timer].running || timers_[timer].period == clock_period(timer),
                      "timer " + std::to_string(timer) + " counting at a rate its prescaler and the clock do not give");
}

}  // namespace emu

#include "watchdog.hpp"

namespace emu {
namespace {

// clang-format off
constexpr Field kWtconFields[] = {
    {"RESET", 0, 1, "reset the board when the count reaches 0"},
    {"INTERRUPT", 2, 1, "interrupt when the count reaches 0"},
    {"CLOCK_SELECT", 3, 2, "divider 16, 32, 64 or 128"},
    {"ENABLE", 5, 1},
    {"PRESCALER", 8, 8},
};
// clang-format on
constexpr Field kCountFields[] = {{"COUNT", 0, 16}};

// The count is worked out from virtual time when read: it changes at every watchdog clock.
// clang-format off
constexpr Register kRegisters[] = {
    {.name = "WTCON", .offset = 0x0, .description = "Watchdog control", .reset = 0x8021, .writable = 0xFF3D,
     .storage = Storage::Model, .fields = kWtconFields},
    {.name = "WTDAT", .offset = 0x4, .description = "Reload count", .reset = 0x8000, .writable = 0xFFFF,
     .storage = Storage::Model, .fields = kCountFields},
    {.name = "WTCNT", .offset = 0x8, .description = "Current count", .reset = 0x8000, .writable = 0xFFFF,
     .storage = Storage::Model, .live = true, .fields = kCountFields},
};
// clang-format on
constexpr unsigned WTCON = register_index(kRegisters, "WTCON"), WTDAT = register_index(kRegisters, "WTDAT"),
                   WTCNT = register_index(kRegisters, "WTCNT");
constexpr Field kReset = field(kWtconFields, "RESET"), kInterrupt = field(kWtconFields, "INTERRUPT"),
                kClockSelect = field(kWtconFields, "CLOCK_SELECT"), kEnable = field(kWtconFields, "ENABLE"),
                kPrescaler = field(kWtconFields, "PRESCALER");

}  // namespace

Watchdog::Watchdog(Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics)
    : Device("watchdog", "WDT", kRegisters, diagnostics),
      scheduler_(scheduler),
      clock_(clock),
      expiry_(scheduler),
      wtcon_(kRegisters[WTCON].reset),
      wtdat_(kRegisters[WTDAT].reset),
      count_(kRegisters[WTCNT].reset) {
    restart();
}

Time Watchdog::tick() const {
    static constexpr unsigned kDividers[4] = {16, 32, 64, 128};
    return ticks_per_cycle(clock_.mclk()) * (kPrescaler.get(wtcon_) + 1) * kDividers[kClockSelect.get(wtcon_)];
}

std::uint32_t Watchdog::current_count() const {
    if (!kEnable.is_set(wtcon_)) return count_;
    Time elapsed = (scheduler_.now() - counted_from_) / tick();
    return elapsed >= count_ ? 0 : count_ - static_cast<std::uint32_t>(elapsed);
}

void Watchdog::restart() {
    counted_from_ = scheduler_.now();
    if (!kEnable.is_set(wtcon_) || count_ == 0) {
        expiry_.cancel();
        return;
    }
    expiry_.after(static_cast<Time>(count_) * tick(), [this] { expire(); });
}

void Watchdog::expire() {
    count_ = wtdat_;
    if (kInterrupt.is_set(wtcon_)) interrupt();
    if (kReset.is_set(wtcon_) && reset.connected()) {
        reset();
        return;
    }
    restart();
}

std::uint32_t Watchdog::read_register(unsigned index, unsigned, bool) {
    if (index == WTCON) return wtcon_;
    if (index == WTDAT) return wtdat_;
    return current_count();
}

void Watchdog::write_register(unsigned index, unsigned, std::uint32_t value) {
    count_ = current_count();
    if (index == WTCON) wtcon_ = value;
    else if (index == WTDAT) wtdat_ = value;
    else count_ = value;
    restart();
}

void Watchdog::model_state(StateArchive& archive) {
    archive(wtcon_, wtdat_, count_, counted_from_);
    archive.check(wtdat_ <= 0xFFFF && count_ <= 0xFFFF, "a count wider than its 16 bits");
    archive.check(counted_from_ <= scheduler_.now(), "counting from a time to come");
    archive.event(expiry_, [this] { expire(); });
}

}  // namespace emu

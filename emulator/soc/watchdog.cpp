#include "watchdog.hpp"

namespace emu {
namespace {

constexpr Field kWtconFields[] = {
    {"RESET", 0, 1, "reset the board when the count reaches 0"},
    {"INTERRUPT", 2, 1, "interrupt when the count reaches 0"},
    {"CLOCK_SELECT", 3, 2, "divider 16, 32, 64 or 128"},
    {"ENABLE", 5, 1},
    {"PRESCALER", 8, 8},
};
constexpr Field kCountFields[] = {{"COUNT", 0, 16}};

// The count is worked out from virtual time when read: it changes at every watchdog clock.
constexpr Register kRegisters[] = {
    {.name = "WTCON", .offset = 0x0, .description = "Watchdog control", .reset = 0x8021, .writable = 0xFF3D,
     .storage = Storage::Model, .fields = kWtconFields},
    {.name = "WTDAT", .offset = 0x4, .description = "Reload count", .reset = 0x8000, .writable = 0xFFFF,
     .storage = Storage::Model, .fields = kCountFields},
    {.name = "WTCNT", .offset = 0x8, .description = "Current count", .reset = 0x8000, .writable = 0xFFFF,
     .storage = Storage::Model, .live = true, .fields = kCountFields},
};
constexpr unsigned WTCON = register_index(kRegisters, "WTCON"), WTDAT = register_index(kRegisters, "WTDAT"),
                   WTCNT = register_index(kRegisters, "WTCNT");
constexpr std::uint32_t kReset = 1u << 0, kInterrupt = 1u << 2, kEnable = 1u << 5;

}  // namespace

Watchdog::Watchdog(Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics)
    : Device("watchdog", "WDT", kRegisters, diagnostics), scheduler_(scheduler), clock_(clock), expiry_(scheduler),
      wtcon_(kRegisters[WTCON].reset), wtdat_(kRegisters[WTDAT].reset), count_(kRegisters[WTCNT].reset) {
    restart();
}

Time Watchdog::tick() const {
    static constexpr unsigned kDividers[4] = {16, 32, 64, 128};
    return ticks_per_cycle(clock_.mclk()) * (((wtcon_ >> 8) & 0xFF) + 1) * kDividers[(wtcon_ >> 3) & 3];
}

std::uint32_t Watchdog::current_count() const {
    if (!(wtcon_ & kEnable)) return count_;
    Time elapsed = (scheduler_.now() - counted_from_) / tick();
    return elapsed >= count_ ? 0 : count_ - static_cast<std::uint32_t>(elapsed);
}

void Watchdog::restart() {
    counted_from_ = scheduler_.now();
    if (!(wtcon_ & kEnable) || count_ == 0) { expiry_.cancel(); return; }
    expiry_.after(static_cast<Time>(count_) * tick(), [this] { expire(); });
}

void Watchdog::expire() {
    count_ = wtdat_;
    if (wtcon_ & kInterrupt) interrupt();
    if ((wtcon_ & kReset) && reset.connected()) { reset(); return; }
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

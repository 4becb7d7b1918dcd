#include "watchdog.hpp"

namespace emu {

Time Watchdog::tick() const {
    static constexpr unsigned kDividers[4] = {16, 32, 64, 128};
    return ticks_per_cycle(clock_.mclk()) * (((wtcon_ >> 8) & 0xFF) + 1) * kDividers[(wtcon_ >> 3) & 3];
}

std::uint32_t Watchdog::current_count() const {
    if (!(wtcon_ & 0x20)) return count_;
    Time elapsed = (scheduler_.now() - counted_from_) / tick();
    return elapsed >= count_ ? 0 : count_ - static_cast<std::uint32_t>(elapsed);
}

void Watchdog::restart() {
    counted_from_ = scheduler_.now();
    if (!(wtcon_ & 0x20) || count_ == 0) { expiry_.cancel(); return; }
    expiry_.after(static_cast<Time>(count_) * tick(), [this] {
        count_ = wtdat_;
        if (wtcon_ & 0x4) intc_.raise(15);
        if ((wtcon_ & 0x1) && on_reset) { on_reset(); return; }
        restart();
    });
}

std::optional<std::uint32_t> Watchdog::read(std::uint32_t offset, unsigned) {
    switch (offset) {
        case 0x0: return wtcon_;
        case 0x4: return wtdat_;
        case 0x8: return current_count();
        default: return std::nullopt;
    }
}

bool Watchdog::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    count_ = current_count();
    switch (offset) {
        case 0x0: wtcon_ = value & 0xFF3D; break;
        case 0x4: wtdat_ = value & 0xFFFF; break;
        case 0x8: count_ = value & 0xFFFF; break;
        default: return false;
    }
    restart();
    return true;
}

}  // namespace emu

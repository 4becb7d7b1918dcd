#include "clock_power.hpp"

namespace emu {

std::optional<std::uint32_t> ClockPower::read(std::uint32_t offset, unsigned) {
    switch (offset) {
        case 0x0: return pllcon_;
        case 0x4: return clkcon_;
        case 0x8: return clkslow_;
        case 0xC: return locktime_;
        default: return std::nullopt;
    }
}

bool ClockPower::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case 0x0: pllcon_ = value & 0xFF3F3; pll_selected_ = true; break;
        case 0x4:
            clkcon_ = value & 0x7FFF;
            if ((clkcon_ & 4) && on_idle) on_idle();
            break;
        case 0x8: clkslow_ = value & 0x3F; break;
        case 0xC: locktime_ = value & 0xFFF; break;
        default: return false;
    }
    recompute();
    return true;
}

void ClockPower::recompute() {
    std::uint64_t hz = kCrystalHz;
    if (pll_selected_ && !(clkslow_ & 0x20)) {
        // Fpllo = (m x Fin) / (p x 2^s), m = MDIV + 8, p = PDIV + 2, s = SDIV
        std::uint64_t m = ((pllcon_ >> 12) & 0xFF) + 8, p = ((pllcon_ >> 4) & 0x3F) + 2, s = pllcon_ & 3;
        hz = m * kCrystalHz / (p << s);
    }
    if (clkslow_ & 0x10) {  // slow mode: Fin / (2 x SLOW_VAL), or Fin for SLOW_VAL 0
        std::uint64_t slow = clkslow_ & 0xF;
        hz = slow ? kCrystalHz / (2 * slow) : kCrystalHz;
    }
    if (hz != mclk_) {
        mclk_ = hz;
        for (auto& listener : listeners_) listener(hz);
    }
}

}  // namespace emu

// Clock and power: the PLL that makes the processor clock from the 8 MHz crystal, the slow
// mode, and CLKCON's per-block clock gates and idle bit.
#pragma once

#include "core/device.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace emu {

class ClockPower : public Device {
public:
    static constexpr std::uint64_t kCrystalHz = 8'000'000;

    std::string_view name() const override { return "clock and power"; }
    std::optional<std::uint32_t> read(std::uint32_t offset, unsigned size) override;
    bool write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    Time stable_until(std::uint32_t) const override { return kNever; }

    // Until the first PLLCON write the crystal drives the processor directly.
    std::uint64_t mclk() const { return mclk_; }
    bool clock_on(unsigned bit) const { return (clkcon_ >> bit) & 1u; }
    std::uint32_t clkcon() const { return clkcon_; }
    bool idle() const { return clkcon_ & 4u; }
    // An interrupt request wakes the processor from idle.
    void wake() { clkcon_ &= ~4u; }

    void on_mclk_change(std::function<void(std::uint64_t)> listener) { listeners_.push_back(std::move(listener)); }
    // The idle bit was set: the processor stops at the next instruction boundary.
    std::function<void()> on_idle;

private:
    void recompute();
    std::uint32_t pllcon_ = 0x38080;
    std::uint32_t clkcon_ = 0x7FF8;
    std::uint32_t clkslow_ = 0x9;
    std::uint32_t locktime_ = 0xFFF;
    bool pll_selected_ = false;
    std::uint64_t mclk_ = kCrystalHz;
    std::vector<std::function<void(std::uint64_t)>> listeners_;
};

}  // namespace emu

// Clock and power: the PLL that makes the processor clock from the 8 MHz crystal, the slow
// mode, and CLKCON's per-block clock gates and idle bit.
#pragma once

#include "core/device.hpp"
#include "core/hook.hpp"
#include "firmware_map.hpp"

#include <cstdint>
#include <string>

namespace emu {

class ClockPower final : public Device {
public:
    static constexpr std::uint64_t kCrystalHz = fw::CLKIN;

    explicit ClockPower(Diagnostics& diagnostics);

    // Until the first PLLCON write the crystal drives the processor directly.
    std::uint64_t mclk() const { return mclk_; }
    bool clock_on(unsigned bit) const { return (clkcon() >> bit) & 1u; }
    // "the IIS clock (CLKCON bit 14)": a block's gate, as reports name it.
    static std::string gate_name(unsigned bit);
    bool idle() const;
    // An interrupt request wakes the processor from idle.
    void wake();

    // The processor clock changed: every block that counts in its cycles.
    Signal<std::uint64_t> mclk_changed;
    // A write of CLKCON switched one of the blocks' clocks (bits 3..14): the new CLKCON.
    Signal<std::uint32_t> gates_changed;
    // The idle bit was set: the processor stops at the next instruction boundary.
    Hook<void()> idle_entered{"the clock's idle request"};

protected:
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;

private:
    std::uint32_t clkcon() const;
    void recompute();
    std::uint64_t mclk_of_registers() const;  // what PLLCON and CLKSLOW make of the crystal
    bool pll_selected_ = false;
    std::uint32_t gates_ = 0x7FF8;  // CLKCON's gates as last announced
    std::uint64_t mclk_ = kCrystalHz;
};

}  // namespace emu

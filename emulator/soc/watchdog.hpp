// Watchdog timer: WTCON, WTDAT, WTCNT. It counts at mclk / (prescaler + 1) / divider while
// enabled; reaching zero with the reset bit set resets the board, with the interrupt bit set it
// raises the watchdog interrupt. The reset value has it running, so start-up must stop it.
#pragma once

#include "core/device.hpp"
#include "core/scheduler.hpp"
#include "soc/clock_power.hpp"
#include "soc/interrupt_controller.hpp"

#include <functional>

namespace emu {

class Watchdog : public Device {
public:
    Watchdog(Scheduler& scheduler, ClockPower& clock, InterruptController& intc)
        : scheduler_(scheduler), clock_(clock), intc_(intc), expiry_(scheduler) { restart(); }

    std::string_view name() const override { return "watchdog"; }
    std::optional<std::uint32_t> read(std::uint32_t offset, unsigned size) override;
    bool write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    Time stable_until(std::uint32_t offset) const override { return offset == 0x8 ? 0 : kNever; }

    std::uint32_t wtcon() const { return wtcon_; }
    std::function<void()> on_reset;

private:
    Time tick() const;
    std::uint32_t current_count() const;
    void restart();

    Scheduler& scheduler_;
    ClockPower& clock_;
    InterruptController& intc_;
    Event expiry_;
    std::uint32_t wtcon_ = 0x8021, wtdat_ = 0x8000, count_ = 0x8000;
    Time counted_from_ = 0;
};

}  // namespace emu

// PWM timers 0..5: prescalers, dividers, count and compare buffers, manual update, auto-reload,
// start and stop, the count observation registers and the expiry interrupts, in virtual time.
#pragma once

#include "core/device.hpp"
#include "core/scheduler.hpp"
#include "soc/clock_power.hpp"
#include "soc/interrupt_controller.hpp"

namespace emu {

class PwmTimers : public Device {
public:
    PwmTimers(Scheduler& scheduler, ClockPower& clock, InterruptController& intc)
        : scheduler_(scheduler), clock_(clock), intc_(intc) {}

    std::string_view name() const override { return "PWM timers"; }
    std::optional<std::uint32_t> read(std::uint32_t, unsigned) override { return std::nullopt; }
    bool write(std::uint32_t, std::uint32_t, unsigned) override { return false; }

private:
    [[maybe_unused]] Scheduler& scheduler_;
    [[maybe_unused]] ClockPower& clock_;
    [[maybe_unused]] InterruptController& intc_;
};

}  // namespace emu

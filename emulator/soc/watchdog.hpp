// Watchdog timer: WTCON, WTDAT, WTCNT. It counts at mclk / (prescaler + 1) / divider while
// enabled; reaching zero with the reset bit set resets the board, with the interrupt bit set it
// raises the watchdog interrupt. The reset value has it running, so start-up must stop it.
#pragma once

#include "core/device.hpp"
#include "core/hook.hpp"
#include "core/scheduler.hpp"
#include "soc/clock_power.hpp"

namespace emu {

class Watchdog final : public Device {
public:
    Watchdog(Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics);

    // The count reached zero with the interrupt enabled, or with the reset enabled.
    Hook<void()> interrupt{"the watchdog's interrupt request"};
    Hook<void()> reset{"the watchdog's reset output"};

protected:
    std::uint32_t read_register(unsigned index, unsigned element, bool effects) override;
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;

private:
    Time tick() const;
    std::uint32_t current_count() const;
    void restart();
    void expire();

    Scheduler& scheduler_;
    ClockPower& clock_;
    Event expiry_;
    std::uint32_t wtcon_, wtdat_, count_;  // from their reset values
    Time counted_from_ = 0;
};

}  // namespace emu

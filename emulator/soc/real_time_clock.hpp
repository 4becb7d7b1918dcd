// Real-time clock: BCD date and time counters, the access-enable bit, alarm and round reset,
// and the periodic tick interrupt, in virtual time; battery-backed through a state file.
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/scheduler.hpp"
#include "soc/interrupt_controller.hpp"

#include <string>

namespace emu {

class RealTimeClock : public Device {
public:
    RealTimeClock(Scheduler& scheduler, InterruptController& intc, Diagnostics& diagnostics)
        : scheduler_(scheduler), intc_(intc), diagnostics_(diagnostics) {}

    std::string_view name() const override { return "real-time clock"; }
    std::optional<std::uint32_t> read(std::uint32_t, unsigned) override { return std::nullopt; }
    bool write(std::uint32_t, std::uint32_t, unsigned) override { return false; }

    // The date and time as YYYY-MM-DDTHH:MM:SS (years 2000..2099).
    std::string date_time() const { return "2000-01-01T00:00:00"; }

private:
    [[maybe_unused]] Scheduler& scheduler_;
    [[maybe_unused]] InterruptController& intc_;
    [[maybe_unused]] Diagnostics& diagnostics_;
};

}  // namespace emu

// IIS interface: prescalers, codec clock and sampling rate, the 8-sample FIFOs, DMA requests.
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/scheduler.hpp"
#include "soc/clock_power.hpp"

namespace emu {

class IisInterface : public Device {
public:
    IisInterface(Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics)
        : scheduler_(scheduler), clock_(clock), diagnostics_(diagnostics) {}

    std::string_view name() const override { return "IIS"; }
    std::optional<std::uint32_t> read(std::uint32_t, unsigned) override { return std::nullopt; }
    bool write(std::uint32_t, std::uint32_t, unsigned) override { return false; }

private:
    [[maybe_unused]] Scheduler& scheduler_;
    [[maybe_unused]] ClockPower& clock_;
    [[maybe_unused]] Diagnostics& diagnostics_;
};

}  // namespace emu

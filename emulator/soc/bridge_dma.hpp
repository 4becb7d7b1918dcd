// Bridge DMA channels 0 and 1 between memory and the on-chip peripherals.
#pragma once

#include "core/bus.hpp"
#include "core/cpu.hpp"
#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/scheduler.hpp"
#include "soc/interrupt_controller.hpp"

namespace emu {

class BridgeDma : public Device {
public:
    BridgeDma(Scheduler& scheduler, Cpu& cpu, Bus& bus, InterruptController& intc, Diagnostics& diagnostics)
        : scheduler_(scheduler), cpu_(cpu), bus_(bus), intc_(intc), diagnostics_(diagnostics) {}

    std::string_view name() const override { return "bridge DMA"; }
    std::optional<std::uint32_t> read(std::uint32_t, unsigned) override { return std::nullopt; }
    bool write(std::uint32_t, std::uint32_t, unsigned) override { return false; }

private:
    [[maybe_unused]] Scheduler& scheduler_;
    [[maybe_unused]] Cpu& cpu_;
    [[maybe_unused]] Bus& bus_;
    [[maybe_unused]] InterruptController& intc_;
    [[maybe_unused]] Diagnostics& diagnostics_;
};

}  // namespace emu

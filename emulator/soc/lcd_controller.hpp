// LCD controller: what the panel shows is what the controller is programmed to scan from memory.
#pragma once

#include "core/cpu.hpp"
#include "core/device.hpp"
#include "core/diagnostics.hpp"

namespace emu {

class LcdController : public Device {
public:
    LcdController(Cpu& cpu, Diagnostics& diagnostics) : cpu_(cpu), diagnostics_(diagnostics) {}

    std::string_view name() const override { return "LCD controller"; }
    std::optional<std::uint32_t> read(std::uint32_t, unsigned) override { return std::nullopt; }
    bool write(std::uint32_t, std::uint32_t, unsigned) override { return false; }

private:
    [[maybe_unused]] Cpu& cpu_;
    [[maybe_unused]] Diagnostics& diagnostics_;
};

}  // namespace emu

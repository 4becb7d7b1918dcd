// The 4x4 keypad matrix behind bank 3 and its key-down line on GPG1 (EINT1).
#pragma once

#include "core/device.hpp"
#include "core/scheduler.hpp"
#include "soc/io_ports.hpp"

namespace emu {

class Keypad : public Device {
public:
    Keypad(Scheduler& scheduler, IoPorts& ports) : scheduler_(scheduler), ports_(ports) {}

    std::string_view name() const override { return "keypad"; }
    std::optional<std::uint32_t> read(std::uint32_t, unsigned) override { return std::nullopt; }
    bool write(std::uint32_t, std::uint32_t, unsigned) override { return false; }

private:
    [[maybe_unused]] Scheduler& scheduler_;
    [[maybe_unused]] IoPorts& ports_;
};

}  // namespace emu

// I/O ports A to G: configuration, data and pull-up registers, and the external interrupt lines
// EINT0..EINT7 on port G with their trigger settings in EXTINT.
//
// A data register reads the latch for pins configured as outputs and the pin level for all
// others (inputs and function pins alike: the keypad's key-down line is read on GPG1 while it
// serves as EINT1). Pin levels default high; board devices drive them with set_input().
#pragma once

#include "core/device.hpp"
#include "soc/interrupt_controller.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace emu {

enum class Port { A, B, C, D, E, F, G };

class IoPorts : public Device {
public:
    explicit IoPorts(InterruptController& intc) : intc_(intc) {}

    std::string_view name() const override { return "I/O ports"; }
    std::optional<std::uint32_t> read(std::uint32_t offset, unsigned size) override;
    bool write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    // Pins change only when a board device drives them, between slices or in events.
    Time stable_until(std::uint32_t) const override { return kNever; }

    std::uint32_t configuration(Port port) const { return con_[index(port)]; }
    std::uint32_t latch(Port port) const { return dat_[index(port)]; }
    std::uint32_t pull_ups(Port port) const { return pup_[index(port)]; }
    std::uint32_t extint() const { return extint_; }
    std::uint32_t extintpnd() const { return extintpnd_; }
    std::uint32_t spucr() const { return spucr_; }
    bool is_output(Port port, unsigned pin) const;
    // What the pin carries: the latch for an output, the external level otherwise.
    bool level(Port port, unsigned pin) const;

    // A board device drives an input pin; an EINT pin on port G may raise its interrupt.
    void set_input(Port port, unsigned pin, bool high);

    // Called after every write of a data register, with the port and the new latch value.
    void on_data_write(std::function<void(Port, std::uint32_t)> listener) { listeners_.push_back(std::move(listener)); }

private:
    static unsigned index(Port p) { return static_cast<unsigned>(p); }
    unsigned function_of(Port port, unsigned pin) const;
    void external_interrupt(unsigned line, bool old_level, bool new_level);

    InterruptController& intc_;
    std::array<std::uint32_t, 7> con_{0x3FF, 0x7FF, 0xAAAAAAAA, 0, 0, 0, 0};
    std::array<std::uint32_t, 7> dat_{};
    std::array<std::uint32_t, 7> pup_{};
    std::array<std::uint32_t, 7> external_{~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    std::uint32_t spucr_ = 4;
    std::uint32_t extint_ = 0;
    std::uint32_t extintpnd_ = 0;
    std::vector<std::function<void(Port, std::uint32_t)>> listeners_;
};

}  // namespace emu

// I/O ports A to G: configuration, data and pull-up registers, and the external interrupt lines
// EINT0..EINT7 on port G with their trigger settings in EXTINT.
//
// A data register reads the latch for pins configured as outputs and the pin level for all
// others (inputs and function pins alike: the keypad's key-down line is read on GPG1 while it
// serves as EINT1). Pin levels default high; board devices drive them with set_input().
#pragma once

#include "core/device.hpp"
#include "core/hook.hpp"

#include <array>
#include <cstdint>

namespace emu {

enum class Port { A, B, C, D, E, F, G };

class IoPorts final : public Device {
public:
    explicit IoPorts(Diagnostics& diagnostics);

    std::uint32_t configuration(Port port) const;
    std::uint32_t latch(Port port) const { return dat_[index(port)]; }
    bool is_output(Port port, unsigned pin) const;
    // What the pin carries: the latch for an output, the external level otherwise.
    bool level(Port port, unsigned pin) const;
    std::uint32_t extintpnd() const;

    // A board device drives an input pin; an EINT pin on port G may raise its interrupt.
    void set_input(Port port, unsigned pin, bool high);

    // After every write of a data register: the port and its new latch. The board's devices on
    // port pins listen.
    Signal<Port, std::uint32_t> data_written;
    // EINT0..EINT3 have a source each; EINT4..EINT7 share one, with EXTINTPND telling them apart.
    Hook<void(unsigned line)> external_interrupt{"an external interrupt line (EINT0..EINT3, EINT4567)"};

protected:
    std::uint32_t read_register(unsigned index, unsigned element, bool effects) override;
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;

private:
    static unsigned index(Port p) { return static_cast<unsigned>(p); }
    unsigned function_of(Port port, unsigned pin) const;
    void trigger(unsigned line, bool old_level, bool new_level);

    std::array<std::uint32_t, 7> dat_{};
    std::array<std::uint32_t, 7> external_{~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
};

}  // namespace emu

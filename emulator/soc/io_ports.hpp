// I/O ports A to G: configuration, data and pull-up registers, and the external interrupt lines
// EINT0..EINT7 on port G with their trigger settings in EXTINT.
//
// A pin's level: an output carries its latch; an input (and an EINT pin, an input in its
// function) what drives it from outside: a board device pulling it low, else its pull-up (ports
// C to G; a 0 in PUPx enables it), else nothing: the pin floats, and holds the level it last
// had (its capacitance; the model never makes one up). Other function pins read high: the
// peripheral's own levels are not modelled there. A data register reads the latch of output
// pins and the level of all others.
//
// EXTINT's triggers act on an EINT pin's level while the pin is in its EINT function: an edge
// trigger raises the request once per edge, a level trigger holds it while the level lasts (a
// clear does not end it). EINT4..EINT7 share one source; EXTINTPND tells them apart.
#pragma once

#include "core/device.hpp"
#include "core/hook.hpp"

#include <array>
#include <cstdint>
#include <set>

namespace emu {

enum class Port { A, B, C, D, E, F, G };

// What a pin is set to be, by the configuration register's code: 00 input, 01 output, 10 the
// first function, 11 the second (ports A and B: 0 output, 1 their one function; port F's pins
// 5..8 have three bits and more functions).
enum class PinMode : std::uint8_t { Input, Output, Function1, Function2, Function3 };

class IoPorts final : public Device {
public:
    explicit IoPorts(Diagnostics& diagnostics);

    std::uint32_t configuration(Port port) const;
    std::uint32_t latch(Port port) const { return dat_[index(port)]; }
    PinMode mode(Port port, unsigned pin) const;
    bool is_output(Port port, unsigned pin) const { return mode(port, pin) == PinMode::Output; }
    bool level(Port port, unsigned pin) const { return (levels_[index(port)] >> pin) & 1u; }
    std::uint32_t extintpnd() const;

    // A board device pulls a pin low (an open-drain line: the keypad's key-down line), or lets
    // it go.
    void pull_low(Port port, unsigned pin, bool low);

    // After every write of a data register: the port and its new latch. The board's devices on
    // port pins listen.
    Signal<Port, std::uint32_t> data_written;
    // After a write of a port's configuration or pull-ups: which pins carry which signals may
    // have changed.
    Signal<Port> configuration_written;
    // An edge on an EINT line (0..7) that its trigger catches.
    Hook<void(unsigned line)> external_interrupt{"an external interrupt line (EINT0..EINT7)"};
    // The EINT lines whose level trigger holds their request now (bit n: EINTn), when they change.
    Hook<void(std::uint32_t lines)> external_levels{"the external interrupts held by their level"};

protected:
    std::uint32_t read_register(unsigned index, unsigned element, bool effects) override;
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;

private:
    static unsigned index(Port p) { return static_cast<unsigned>(p); }
    // Works out every pin's level after a change, then what the EINT lines make of theirs.
    void settle();
    bool input_like(Port port, unsigned pin) const;
    void update_external_interrupts();

    std::array<std::uint32_t, 7> dat_{};
    std::array<std::uint32_t, 7> pulled_low_{};
    std::array<std::uint32_t, 7> levels_{~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
    std::array<std::uint32_t, 7> floating_{};
    std::uint32_t eint_in_function_ = 0, eint_seen_ = 0xFF, eint_held_ = 0;
    std::set<unsigned> warned_floating_;  // port * 32 + pin
};

}  // namespace emu

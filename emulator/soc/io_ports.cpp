#include "io_ports.hpp"

namespace emu {
namespace {

struct Layout {
    std::uint32_t con, dat, pup;  // offsets; pup 0 for ports A and B, which have none
};
constexpr std::array<Layout, 7> kLayout{{
    {0x00, 0x04, 0}, {0x08, 0x0C, 0}, {0x10, 0x14, 0x18}, {0x1C, 0x20, 0x24},
    {0x28, 0x2C, 0x30}, {0x34, 0x38, 0x3C}, {0x40, 0x44, 0x48},
}};
constexpr std::array<unsigned, 7> kPins{10, 11, 16, 8, 9, 9, 8};

}  // namespace

unsigned IoPorts::function_of(Port port, unsigned pin) const {
    std::uint32_t con = con_[index(port)];
    switch (port) {
        case Port::A: case Port::B: return (con >> pin) & 1u ? 2 : 1;  // 0 output, 1 function
        case Port::F:
            if (pin <= 4) return (con >> (2 * pin)) & 3u;
            return (con >> (10 + 3 * (pin - 5))) & 7u;  // 000 input, 001 output, others functions
        default: return (con >> (2 * pin)) & 3u;  // 00 input, 01 output, 10/11 functions
    }
}

bool IoPorts::is_output(Port port, unsigned pin) const { return function_of(port, pin) == 1; }

bool IoPorts::level(Port port, unsigned pin) const {
    std::uint32_t source = is_output(port, pin) ? dat_[index(port)] : external_[index(port)];
    return (source >> pin) & 1u;
}

std::optional<std::uint32_t> IoPorts::read(std::uint32_t offset, unsigned) {
    for (unsigned p = 0; p < 7; ++p) {
        const Layout& l = kLayout[p];
        if (offset == l.con) return con_[p];
        if (offset == l.pup && l.pup) return pup_[p];
        if (offset == l.dat) {
            std::uint32_t value = 0;
            for (unsigned pin = 0; pin < kPins[p]; ++pin)
                if (level(static_cast<Port>(p), pin)) value |= 1u << pin;
            return value;
        }
    }
    if (offset == 0x4C) return spucr_;
    if (offset == 0x50) return extint_;
    if (offset == 0x54) return extintpnd_;
    return std::nullopt;
}

bool IoPorts::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    for (unsigned p = 0; p < 7; ++p) {
        const Layout& l = kLayout[p];
        if (offset == l.con) { con_[p] = value; return true; }
        if (offset == l.pup && l.pup) { pup_[p] = value; return true; }
        if (offset == l.dat) {
            dat_[p] = value & ((1u << kPins[p]) - 1);
            for (auto& listener : listeners_) listener(static_cast<Port>(p), dat_[p]);
            return true;
        }
    }
    if (offset == 0x4C) { spucr_ = value & 7; return true; }
    if (offset == 0x50) { extint_ = value; return true; }
    if (offset == 0x54) { extintpnd_ &= ~value; return true; }
    return false;
}

void IoPorts::set_input(Port port, unsigned pin, bool high) {
    std::uint32_t& ext = external_[index(port)];
    bool old_level = (ext >> pin) & 1u;
    if (high) ext |= 1u << pin;
    else ext &= ~(1u << pin);
    // Port G pins 0..7 serve as EINT0..EINT7 in their second function (11).
    if (port == Port::G && pin < 8 && function_of(Port::G, pin) == 3 && old_level != high)
        external_interrupt(pin, old_level, high);
}

void IoPorts::external_interrupt(unsigned line, bool old_level, bool new_level) {
    unsigned trigger = (extint_ >> (4 * line)) & 7u;
    bool fire = false;
    switch (trigger) {
        case 0: fire = !new_level; break;              // low level
        case 1: fire = new_level; break;               // high level
        case 2: case 3: fire = old_level && !new_level; break;  // falling edge
        case 4: case 5: fire = !old_level && new_level; break;  // rising edge
        default: fire = true; break;                   // both edges
    }
    if (!fire) return;
    if (line < 4) intc_.raise(25 - line);  // EINT0 is source 25 ... EINT3 is 22
    else {
        extintpnd_ |= 1u << (line - 4);
        intc_.raise(21);
    }
}

}  // namespace emu

// The two user LEDs on PB9 (left) and PB10 (right): lit while the pin is an output driven low.
#pragma once

#include "soc/io_ports.hpp"

#include <cstdint>

namespace emu {

class Leds {
public:
    explicit Leds(IoPorts& ports) : ports_(ports) {
        ports_.on_data_write([this](Port port, std::uint32_t) { if (port == Port::B) update(); });
    }
    bool left() const { return left_; }
    bool right() const { return right_; }
    std::uint64_t toggles() const { return toggles_; }

private:
    bool lit(unsigned pin) const { return ports_.is_output(Port::B, pin) && !ports_.level(Port::B, pin); }
    void update() {
        bool l = lit(9), r = lit(10);
        toggles_ += (l != left_) + (r != right_);
        left_ = l;
        right_ = r;
    }
    IoPorts& ports_;
    bool left_ = false, right_ = false;
    std::uint64_t toggles_ = 0;
};

}  // namespace emu

// The two user LEDs, each lit while the pin driving it is an output held low (the board's
// wiring says which pins: PB9 left, PB10 right).
#pragma once

#include "core/hook.hpp"
#include "core/state.hpp"

#include <cstdint>

namespace emu {

class Leds {
public:
    // The pins as they now stand.
    void drive(bool left_lit, bool right_lit) {
        const bool changed = left_lit != left_ || right_lit != right_;
        toggles_ += (left_lit != left_) + (right_lit != right_);
        left_ = left_lit;
        right_ = right_lit;
        if (changed) lit_changed(left_, right_);
    }
    // Told whenever a LED goes on or off: left, right.
    Signal<bool, bool> lit_changed;
    bool left() const { return left_; }
    bool right() const { return right_; }
    std::uint64_t toggles() const { return toggles_; }
    void state(StateArchive& archive) {
        archive.section("leds", 1, [&] { archive(left_, right_, toggles_); });
    }

private:
    bool left_ = false, right_ = false;
    std::uint64_t toggles_ = 0;
};

}  // namespace emu

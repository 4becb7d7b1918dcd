// The 4x4 keypad matrix behind bank 3 and its key-down line on GPG1 (EINT1).
//
// A byte read at KEYPAD_ADDR + offset drives low the rows whose address line (A1..A4 for rows
// 0..3) is low in the offset; bits 3..0 read the four keys of those rows, 0 for a closed
// contact, and bits 7..4 read 1. Scancode 4 x row + (3 - bit). Bank 3 is an 8-bit bus: a wider
// access, or a write, is refused. It answers only while its chip select is driven (PB8 in its
// nGCS3 function). The key-down line is low while any contact is closed.
//
// A bounce is a contact chattering: closed and open in turn, a fraction of a millisecond each,
// for a few milliseconds, ending open; a press shorter than the firmware's debounce delay.
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/hook.hpp"
#include "core/scheduler.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace emu {

class Keypad final : public Device {
public:
    static constexpr unsigned kKeys = 16;

    Keypad(Scheduler& scheduler, Diagnostics& diagnostics);

    // Keys by scancode 0x0..0xF.
    void press(unsigned key);
    void release(unsigned key);
    bool held(unsigned key) const { return (held_ >> key) & 1u; }
    // The contact of `key` chatters for `duration` from now and ends open. One key bounces at a
    // time: a new bounce replaces one still running.
    void bounce(unsigned key, Time duration);
    std::uint64_t presses() const { return presses_; }

    // What is done to the pad from outside, as it takes effect (a press of a key held already
    // is none): for a recorder of the run's inputs. `bounce` is nonzero for a bounce's start.
    struct Input {
        unsigned key;
        bool down;
        Time bounce = 0;
    };
    Signal<Input> input;

    // "0".."9", "A".."F" (either case) -> scancode.
    static std::optional<unsigned> parse_key(std::string_view text);

    // Whether bank 3's chip select reaches the keypad.
    Hook<bool()> chip_selected{"the keypad's chip select"};
    // The key-down line (high while no contact is closed).
    Hook<void(bool high)> key_down_changed{"the keypad's key-down line"};

protected:
    std::uint32_t read_register(unsigned index, unsigned offset, bool effects) override;
    // A read reaches the rows only through the chip select.
    std::uint32_t read_live(unsigned index, unsigned offset, Time& holds_until) override;
    void model_state(StateArchive& archive) override;

private:
    std::uint16_t closed() const { return held_ | chattering_; }
    void update_line();
    void chatter_step();

    Scheduler& scheduler_;
    Event chatter_;
    std::uint16_t held_ = 0;
    std::uint16_t chattering_ = 0;  // contacts closed by a bounce
    // The bounce under way: its key, when it ends, and whether its next step closes the contact.
    unsigned chatter_key_ = 0;
    Time chatter_end_ = 0;
    bool chatter_close_ = false;
    std::uint64_t presses_ = 0;
    bool warned_bank_ = false;
};

}  // namespace emu

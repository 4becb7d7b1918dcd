#include "board/keypad.hpp"

#include <algorithm>

namespace emu {
namespace {

constexpr unsigned kChipSelectPin = 8;  // PB8: nGCS3 in its function
// A chattering contact: closed, then open, for these spans in turn.
constexpr Time kChatterClosed = 600 * kTicksPerUs, kChatterOpen = 400 * kTicksPerUs;

}  // namespace

std::optional<unsigned> Keypad::parse_key(std::string_view text) {
    if (text.size() != 1) return std::nullopt;
    char c = text[0];
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return std::nullopt;
}

std::optional<std::uint32_t> Keypad::read(std::uint32_t offset, unsigned size) {
    if (!((ports_.configuration(Port::B) >> kChipSelectPin) & 1u)) {
        if (!warned_bank_) {
            warned_bank_ = true;
            diagnostics_.warn("the keypad (bank 3) was accessed while PB8 was not its chip select nGCS3 (PCONB bit 8 "
                              "clear): nothing answers; keypad_init sets the pin");
        }
        return std::nullopt;
    }
    if (size != 1) return std::nullopt;  // an 8-bit bank
    std::uint32_t keys = 0xF;
    for (unsigned row = 0; row < 4; ++row)
        if (!((offset >> (row + 1)) & 1u)) keys &= ~(closed() >> (4 * row)) & 0xFu;
    // Within a row, bit 3 is the row's first key.
    std::uint32_t value = 0xF0;
    for (unsigned bit = 0; bit < 4; ++bit)
        if ((keys >> (3 - bit)) & 1u) value |= 1u << bit;
    return value;
}

void Keypad::update_line() { ports_.set_input(Port::G, 1, closed() == 0); }

void Keypad::press(unsigned key) {
    if (key >= kKeys || held(key)) return;
    held_ |= static_cast<std::uint16_t>(1u << key);
    ++presses_;
    update_line();
}

void Keypad::release(unsigned key) {
    if (key >= kKeys) return;
    held_ &= static_cast<std::uint16_t>(~(1u << key));
    update_line();
}

void Keypad::bounce(unsigned key, Time duration) {
    if (key >= kKeys) return;
    chattering_ = 0;
    ++presses_;
    chatter_step(key, scheduler_.now() + duration, true);
}

void Keypad::chatter_step(unsigned key, Time end, bool close) {
    Time now = scheduler_.now();
    if (now >= end) close = false;
    chattering_ = close ? static_cast<std::uint16_t>(1u << key) : 0;
    update_line();
    if (now >= end) return;
    Time next = std::min(end, now + (close ? kChatterClosed : kChatterOpen));
    chatter_.at(next, [this, key, end, close] { chatter_step(key, end, !close); });
}

}  // namespace emu

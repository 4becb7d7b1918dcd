#include "board/keypad.hpp"

#include <algorithm>

namespace emu {
namespace {

constexpr Field kRowFields[] = {{"KEYS", 0, 4, "0 for a closed contact; bit 3 is the row's first key"}};
// The model answers the first 4 KB of bank 3 (the firmware's offsets are all below 0x100): every
// byte of it reads the rows its address lines A1..A4 select.
// clang-format off
constexpr Register kRegisters[] = {
    {.name = "KEYPAD", .offset = 0, .description = "Keypad rows", .reset = 0xFF, .read_only = 0xFF,
     .access = Access::ReadOnly, .widths = kByte, .storage = Storage::Model, .live = true, .fields = kRowFields,
     .count = 0x1000,
     .stride = 1},
};
// clang-format on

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

Keypad::Keypad(Scheduler& scheduler, Diagnostics& diagnostics)
    : Device("keypad", "KEYPAD", kRegisters, diagnostics), scheduler_(scheduler), chatter_(scheduler) {}

std::uint32_t Keypad::read_live(unsigned index, unsigned offset, Time& holds_until) {
    if (!chip_selected()) {
        if (!warned_bank_) {
            warned_bank_ = true;
            diagnostics().warn(
                "the keypad (bank 3) was accessed while PB8 was not its chip select nGCS3 (PCONB bit 8 "
                "clear): nothing answers; keypad_init sets the pin");
        }
        nothing_answers(index, offset, 1);
        holds_until = 0;
        return 0;
    }
    holds_until = kNever;  // the rows change only when a key does, in an event or between runs
    return read_register(index, offset, true);
}

std::uint32_t Keypad::read_register(unsigned, unsigned offset, bool) {
    if (!chip_selected()) return 0;  // a look at a bank that does not answer
    std::uint32_t keys = 0xF;
    for (unsigned row = 0; row < 4; ++row)
        if (!((offset >> (row + 1)) & 1u)) keys &= ~(closed() >> (4 * row)) & 0xFu;
    // Within a row, bit 3 is the row's first key.
    std::uint32_t value = 0xF0;
    for (unsigned bit = 0; bit < 4; ++bit)
        if ((keys >> (3 - bit)) & 1u) value |= 1u << bit;
    return value;
}

void Keypad::update_line() { key_down_changed(closed() == 0); }

void Keypad::press(unsigned key) {
    if (key >= kKeys || held(key)) return;
    input({key, true});
    held_ |= static_cast<std::uint16_t>(1u << key);
    ++presses_;
    update_line();
}

void Keypad::release(unsigned key) {
    if (key >= kKeys) return;
    if (held(key)) input({key, false});
    held_ &= static_cast<std::uint16_t>(~(1u << key));
    update_line();
}

void Keypad::bounce(unsigned key, Time duration) {
    if (key >= kKeys) return;
    input({key, true, duration});
    chattering_ = 0;
    ++presses_;
    chatter_key_ = key;
    chatter_end_ = later(scheduler_.now(), duration);
    chatter_close_ = true;
    chatter_step();
}

void Keypad::chatter_step() {
    Time now = scheduler_.now();
    const bool close = chatter_close_ && now < chatter_end_;
    chattering_ = close ? static_cast<std::uint16_t>(1u << chatter_key_) : 0;
    update_line();
    if (now >= chatter_end_) return;
    chatter_close_ = !close;
    chatter_.at(std::min(chatter_end_, now + (close ? kChatterClosed : kChatterOpen)), [this] { chatter_step(); });
}

void Keypad::model_state(StateArchive& archive) {
    archive(held_, chattering_, presses_, warned_bank_, chatter_key_, chatter_end_, chatter_close_);
    archive.check(chatter_key_ < 16, "a chattering key that is none of the 16");
    archive.check((chattering_ & ~(1u << chatter_key_)) == 0, "contacts chattering that are not the chattering key's");
    archive.event(chatter_, [this] { chatter_step(); });
}

}  // namespace emu

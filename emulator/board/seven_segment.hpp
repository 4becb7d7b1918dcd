// The seven-segment display behind its 8-bit latch SEGS on bank 1 (an 8-bit bus: the latch
// takes byte accesses only): a segment is lit where its latch bit is 0.
#pragma once

#include "core/device.hpp"
#include "core/hook.hpp"

#include <cstdint>

namespace emu {

class SevenSegment final : public Device {
public:
    explicit SevenSegment(Diagnostics& diagnostics) : Device("seven-segment latch", "SEGS", kRegisters, diagnostics) {}

    std::uint8_t latch() const { return static_cast<std::uint8_t>(value(0)); }
    std::uint64_t writes() const { return writes_; }
    // Told whenever the latch takes a value other than the one it held.
    Signal<std::uint8_t> latched;

protected:
    void write_register(unsigned, unsigned, std::uint32_t) override {
        ++writes_;
        if (latch() != shown_) latched(shown_ = latch());
    }
    void model_state(StateArchive& archive) override { archive(writes_); }

private:
    static constexpr Field kSegments[] = {{"SEGMENTS", 0, 8, "one bit per segment, 0 lit"}};
    // clang-format off
    static constexpr Register kRegisters[] = {
        {.name = "SEGS", .offset = 0, .description = "Segment latch: 0 lights a segment", .reset = 0xFF,
         .writable = 0xFF, .widths = kByte, .fields = kSegments},
    };
    // clang-format on
    std::uint64_t writes_ = 0;
    std::uint8_t shown_ = 0xFF;  // what the listeners were last told (the latch at reset: all dark)
};

}  // namespace emu

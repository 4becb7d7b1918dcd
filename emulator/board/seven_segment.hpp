// The seven-segment display behind its 8-bit latch SEGS on bank 1 (an 8-bit bus: the latch
// takes byte accesses only): a segment is lit where its latch bit is 0.
#pragma once

#include "core/device.hpp"

#include <cstdint>

namespace emu {

class SevenSegment final : public Device {
public:
    explicit SevenSegment(Diagnostics& diagnostics) : Device("seven-segment latch", "SEGS", kRegisters, diagnostics) {}

    std::uint8_t latch() const { return static_cast<std::uint8_t>(value(0)); }
    std::uint64_t writes() const { return writes_; }

protected:
    void write_register(unsigned, unsigned, std::uint32_t) override { ++writes_; }
    void model_state(StateArchive& archive) override { archive(writes_); }

private:
    static constexpr Field kSegments[] = {{"SEGMENTS", 0, 8, "one bit per segment, 0 lit"}};
    static constexpr Register kRegisters[] = {
        {.name = "SEGS", .offset = 0, .description = "Segment latch: 0 lights a segment", .reset = 0xFF,
         .writable = 0xFF, .widths = kByte, .fields = kSegments},
    };
    std::uint64_t writes_ = 0;
};

}  // namespace emu

// The seven-segment display behind its 8-bit latch SEGS (0x02140000, bank 1): a segment is lit
// where its latch bit is 0.
#pragma once

#include "core/device.hpp"

#include <cstdint>

namespace emu {

class SevenSegment : public Device {
public:
    std::string_view name() const override { return "seven-segment latch"; }
    std::optional<std::uint32_t> read(std::uint32_t offset, unsigned) override {
        if (offset != 0) return std::nullopt;
        return latch_;
    }
    bool write(std::uint32_t offset, std::uint32_t value, unsigned) override {
        if (offset != 0) return false;
        latch_ = static_cast<std::uint8_t>(value);
        ++writes_;
        return true;
    }
    std::uint8_t latch() const { return latch_; }
    Time stable_until(std::uint32_t) const override { return kNever; }
    std::uint64_t writes() const { return writes_; }

private:
    std::uint8_t latch_ = 0xFF;
    std::uint64_t writes_ = 0;
};

}  // namespace emu

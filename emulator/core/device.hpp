// A memory-mapped model: answers reads and writes of 8, 16 and 32 bits by offset from its base.
#pragma once

#include "core/time.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace emu {

class Device {
public:
    virtual ~Device() = default;
    virtual std::string_view name() const = 0;
    // nullopt / false: the model does not implement that register; the bus reports the access.
    virtual std::optional<std::uint32_t> read(std::uint32_t offset, unsigned size) = 0;
    virtual bool write(std::uint32_t offset, std::uint32_t value, unsigned size) = 0;

    // For a register whose read has no side effect: the time until which its value cannot
    // change other than through a write or a scheduled event (kNever when only those change
    // it). A loop that polls only such registers is provably idle until then, and the CPU may
    // skip its iterations. 0, the default: the value may change at any time, or reading it
    // has an effect (a FIFO pop), so polling it is never skipped.
    virtual Time stable_until(std::uint32_t /*offset*/) const { return 0; }
};

}  // namespace emu

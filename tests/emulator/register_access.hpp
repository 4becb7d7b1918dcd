// Model tests reach registers by the manual's names, through the same generic path (widths,
// masks, reports) the processor's accesses take.
#pragma once

#include "core/device.hpp"

#include <cstdint>
#include <string_view>

namespace modeltest {

inline void set(emu::Device& device, std::string_view name, std::uint32_t value, unsigned size = 4) {
    device.write(device.offset_of(name), value, size);
}

inline std::uint32_t get(emu::Device& device, std::string_view name, unsigned size = 4) {
    emu::Time stable = emu::kNever;
    return device.read(device.offset_of(name), size, stable);
}

// What the idle-skip contract says of a poll of `name` now: until when its value holds.
inline emu::Time stable_until(emu::Device& device, std::string_view name) {
    emu::Time stable = emu::kNever;
    device.read(device.offset_of(name), 4, stable);
    return stable;
}

}  // namespace modeltest

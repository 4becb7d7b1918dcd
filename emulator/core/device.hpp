// A memory-mapped model: answers reads and writes of 8, 16 and 32 bits by offset from its base.
#pragma once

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
};

}  // namespace emu

// The special-register space of the S3C44B0X (0x01C00000-0x01FFFFFF) and the board's
// memory-mapped devices outside it, dispatched to the models by address.
#pragma once

#include "device.hpp"
#include "diagnostics.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace emu {

class Bus {
public:
    explicit Bus(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

    // Maps `device` at [base, base + size). Regions never overlap.
    void map(std::uint32_t base, std::uint32_t size, Device& device);

    std::uint32_t read(std::uint32_t address, unsigned size);
    void write(std::uint32_t address, std::uint32_t value, unsigned size);

    struct Region {
        std::uint32_t base;
        std::uint32_t size;
        Device* device;
    };
    const std::vector<Region>& regions() const { return regions_; }

    // Reads since the last begin_block(), and the earliest time until which all of their values
    // are known to stay as they were (see Device::stable_until).
    void begin_block() { reads_stable_until_ = kNever; }
    Time reads_stable_until() const { return reads_stable_until_; }

    // The PC the bus reports for an access: the CPU keeps it current per translated block.
    std::function<std::uint32_t()> current_pc;

private:
    const Region* find(std::uint32_t address) const;
    Diagnostics& diagnostics_;
    std::vector<Region> regions_;
    mutable const Region* last_ = nullptr;
    Time reads_stable_until_ = kNever;
};

}  // namespace emu

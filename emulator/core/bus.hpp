// The S3C44B0X's special registers and the board's memory-mapped devices outside them,
// dispatched to the models by address. An access where no model is mapped is reported.
#pragma once

#include "device.hpp"
#include "diagnostics.hpp"
#include "run_observer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu {

class Bus {
public:
    explicit Bus(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

    // Maps `device` at `base`, over the span of its registers. Regions never overlap. A device
    // on an external bank comes with `refusal`, which says why its bank does not reach it now
    // (the memory controller's settings) and is empty while it does: an access meanwhile is
    // reported and has no effect, a read gives 0.
    void map(std::uint32_t base, Device& device, const std::string* refusal = nullptr);

    std::uint32_t read(std::uint32_t address, unsigned size);
    void write(std::uint32_t address, std::uint32_t value, unsigned size);
    // The debugger's look: the byte at `address` as a read of its register would give it now,
    // without the read's effects; nullopt where no register is.
    std::optional<std::uint8_t> peek_byte(std::uint32_t address);
    // Whether a device is mapped at `address`.
    bool decodes(std::uint32_t address) const { return find(address) != nullptr; }

    struct Region {
        std::uint32_t base;
        std::uint32_t size;
        Device* device;
        const std::string* refusal;
    };
    const std::vector<Region>& regions() const { return regions_; }

    // Reads since the last begin_block(), and the earliest time until which all of their values
    // are known to stay as they were (see Device::read).
    // Hears of every access (a trace, register coverage); nullptr for none.
    void set_observer(RunObserver* observer) { observer_ = observer; }

    void begin_block() { reads_stable_until_ = kNever; }
    Time reads_stable_until() const { return reads_stable_until_; }

private:
    const Region* find(std::uint32_t address) const;
    std::uint32_t observed_read(std::uint32_t address, unsigned size);
    std::uint32_t read_region(const Region* r, std::uint32_t address, unsigned size);
    static bool unreachable(const Region& r) { return r.refusal && !r.refusal->empty(); }
    void refuse(const Region& r, std::uint32_t address, unsigned size, bool write, std::uint32_t value);
    Diagnostics& diagnostics_;
    std::vector<Region> regions_;
    mutable const Region* last_ = nullptr;
    Time reads_stable_until_ = kNever;
    RunObserver* observer_ = nullptr;
};

}  // namespace emu

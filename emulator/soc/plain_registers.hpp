// Registers the firmware writes once and nothing else reads: system configuration (cache and
// write buffer, non-cacheable areas), bus priorities, and the memory controller that the boot
// program has set up. They hold what is written; the cache is not modelled, only noted.
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"

#include <map>
#include <string>

namespace emu {

class PlainRegisters : public Device {
public:
    // `registers`: offset and reset value of every register the block has.
    PlainRegisters(std::string name, std::map<std::uint32_t, std::uint32_t> registers)
        : name_(std::move(name)), registers_(std::move(registers)) {}

    std::string_view name() const override { return name_; }
    std::optional<std::uint32_t> read(std::uint32_t offset, unsigned) override {
        auto it = registers_.find(offset);
        if (it == registers_.end()) return std::nullopt;
        return it->second;
    }
    bool write(std::uint32_t offset, std::uint32_t value, unsigned) override {
        auto it = registers_.find(offset);
        if (it == registers_.end()) return false;
        it->second = value;
        return true;
    }
    std::uint32_t value(std::uint32_t offset) const { return registers_.at(offset); }
    Time stable_until(std::uint32_t) const override { return kNever; }

private:
    std::string name_;
    std::map<std::uint32_t, std::uint32_t> registers_;
};

}  // namespace emu

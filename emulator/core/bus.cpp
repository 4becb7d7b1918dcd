#include "bus.hpp"

#include <algorithm>
#include <stdexcept>

namespace emu {

void Bus::map(std::uint32_t base, Device& device, const std::string* refusal) {
    const std::uint32_t size = device.span();
    for (const Region& r : regions_)
        if (base < r.base + r.size && r.base < base + size)
            throw std::logic_error(std::string(device.name()) + " overlaps " + std::string(r.device->name()) +
                                   " on the bus");
    device.place(base);
    regions_.push_back({base, size, &device, refusal});
    std::sort(regions_.begin(), regions_.end(), [](const Region& a, const Region& b) { return a.base < b.base; });
    last_ = nullptr;
}

const Bus::Region* Bus::find(std::uint32_t address) const {
    if (last_ && address - last_->base < last_->size) return last_;
    for (const Region& r : regions_)
        if (address - r.base < r.size) return last_ = &r;
    return nullptr;
}

void Bus::refuse(const Region& r, std::uint32_t address, unsigned size, bool write, std::uint32_t value) {
    diagnostics_.refused(
        Refusal::NotSetUp, address, size, write, value, r.device->identifier(), 0,
        *r.refusal + (write ? ": the write does not reach it" : ": nothing answers, the read gives 0"));
}

std::uint32_t Bus::read(std::uint32_t address, unsigned size) {
    if (address % size) diagnostics_.misaligned(address, size, false);
    if (observer_) [[unlikely]]
        return observed_read(address, size);
    return read_region(find(address), address, size);
}

std::uint32_t Bus::read_region(const Region* r, std::uint32_t address, unsigned size) {
    if (r) {
        if (unreachable(*r)) {
            reads_stable_until_ = 0;
            refuse(*r, address, size, false, 0);
            return 0;
        }
        return r->device->read(address - r->base, size, reads_stable_until_);
    }
    reads_stable_until_ = 0;
    diagnostics_.refused(Refusal::Unimplemented, address, size, false, 0);
    return 0;
}

// The same read, told to the observer with the value it gave.
std::uint32_t Bus::observed_read(std::uint32_t address, unsigned size) {
    const Region* r = find(address);
    const std::uint32_t value = read_region(r, address, size);
    observer_->access(r ? r->device : nullptr, address, size, false, value);
    return value;
}

void Bus::write(std::uint32_t address, std::uint32_t value, unsigned size) {
    if (address % size) diagnostics_.misaligned(address, size, true);
    reads_stable_until_ = 0;  // a loop that writes a register is never idle
    const Region* r = find(address);
    // The observer hears of a write before the device acts on it, so that what the write sets
    // off (an interrupt cleared, a request raised) follows it in a trace.
    if (observer_) [[unlikely]]
        observer_->access(r ? r->device : nullptr, address, size, true, value);
    if (r) {
        if (unreachable(*r)) return refuse(*r, address, size, true, value);
        return r->device->write(address - r->base, value, size);
    }
    diagnostics_.refused(Refusal::Unimplemented, address, size, true, value);
}

std::optional<std::uint8_t> Bus::peek_byte(std::uint32_t address) {
    if (const Region* r = find(address)) return r->device->peek_byte(address - r->base);
    return std::nullopt;
}

}  // namespace emu

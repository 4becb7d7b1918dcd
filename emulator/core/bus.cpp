#include "bus.hpp"

#include <algorithm>
#include <stdexcept>

namespace emu {

void Bus::map(std::uint32_t base, std::uint32_t size, Device& device) {
    for (const Region& r : regions_)
        if (base < r.base + r.size && r.base < base + size)
            throw std::logic_error("bus regions overlap");
    regions_.push_back({base, size, &device});
    std::sort(regions_.begin(), regions_.end(), [](const Region& a, const Region& b) { return a.base < b.base; });
    last_ = nullptr;
}

const Bus::Region* Bus::find(std::uint32_t address) const {
    if (last_ && address - last_->base < last_->size) return last_;
    for (const Region& r : regions_)
        if (address - r.base < r.size) return last_ = &r;
    return nullptr;
}

std::uint32_t Bus::read(std::uint32_t address, unsigned size) {
    std::uint32_t pc = current_pc ? current_pc() : 0;
    if (address % size) diagnostics_.misaligned(address, size, false, pc);
    if (const Region* r = find(address))
        if (auto value = r->device->read(address - r->base, size)) {
            reads_stable_until_ = std::min(reads_stable_until_, r->device->stable_until(address - r->base));
            return *value;
        }
    reads_stable_until_ = 0;
    diagnostics_.unimplemented({address, size, false, 0, pc});
    return 0;
}

void Bus::write(std::uint32_t address, std::uint32_t value, unsigned size) {
    std::uint32_t pc = current_pc ? current_pc() : 0;
    if (address % size) diagnostics_.misaligned(address, size, true, pc);
    reads_stable_until_ = 0;  // a loop that writes a register is never idle
    if (const Region* r = find(address))
        if (r->device->write(address - r->base, value, size)) return;
    diagnostics_.unimplemented({address, size, true, value, pc});
}

}  // namespace emu

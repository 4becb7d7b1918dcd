#include "core/elf.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace emu {

ElfImage::ElfImage(std::uint32_t entry, std::vector<ElfSegment> segments, std::vector<ElfSection> sections,
                   const std::vector<ElfSymbol>& symbols)
    : entry_(entry), segments_(std::move(segments)), sections_(std::move(sections)) {
    for (const ElfSymbol& s : symbols) {
        symbols_.emplace(s.name, s.address);
        if (s.code_or_data && s.size) by_address_.push_back({s.address & ~1u, s.size, s.name});
        if (s.function && s.size) functions_.push_back({s.name, s.address & ~1u, s.size});
    }
    std::sort(by_address_.begin(), by_address_.end(), [](const Sized& a, const Sized& b) { return a.address < b.address; });
    std::sort(functions_.begin(), functions_.end(),
              [](const ElfFunction& a, const ElfFunction& b) { return a.address < b.address; });
}

void ElfImage::add_symbols_of(const ElfImage& other) {
    for (const auto& [name, address] : other.symbols_) symbols_.emplace(name, address);
    by_address_.insert(by_address_.end(), other.by_address_.begin(), other.by_address_.end());
    functions_.insert(functions_.end(), other.functions_.begin(), other.functions_.end());
    std::sort(by_address_.begin(), by_address_.end(), [](const Sized& a, const Sized& b) { return a.address < b.address; });
    std::sort(functions_.begin(), functions_.end(),
              [](const ElfFunction& a, const ElfFunction& b) { return a.address < b.address; });
}

const ElfFunction* ElfImage::function_at(std::uint32_t address) const {
    auto it = std::upper_bound(functions_.begin(), functions_.end(), address,
                               [](std::uint32_t a, const ElfFunction& f) { return a < f.address; });
    if (it == functions_.begin()) return nullptr;
    --it;
    return address - it->address < it->size ? &*it : nullptr;
}

std::optional<std::vector<std::uint8_t>> ElfImage::memory_bytes(std::uint32_t& base, std::uint32_t max_bytes) const {
    if (segments_.empty()) return std::vector<std::uint8_t>{};
    std::uint64_t low = UINT64_MAX, high = 0;
    for (const ElfSegment& s : segments_) {
        low = std::min<std::uint64_t>(low, s.address);
        high = std::max<std::uint64_t>(high, std::uint64_t{s.address} + std::max<std::uint64_t>(s.memory_size, s.bytes.size()));
    }
    base = static_cast<std::uint32_t>(low);
    if (high - low > max_bytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(high - low, 0);
    for (const ElfSegment& s : segments_)
        std::copy(s.bytes.begin(), s.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(s.address - low));
    return bytes;
}

std::optional<std::span<const std::uint8_t>> ElfImage::contents(std::uint32_t address, std::uint32_t size) const {
    for (const ElfSegment& s : segments_)
        if (address >= s.address && std::uint64_t{address} + size <= std::uint64_t{s.address} + s.bytes.size())
            return std::span<const std::uint8_t>(s.bytes.data() + (address - s.address), size);
    return std::nullopt;
}

std::optional<std::uint32_t> ElfImage::symbol(const std::string& name) const {
    auto it = symbols_.find(name);
    if (it == symbols_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ElfImage::symbol_at(std::uint32_t address) const {
    auto it = std::upper_bound(by_address_.begin(), by_address_.end(), address,
                               [](std::uint32_t a, const Sized& s) { return a < s.address; });
    if (it == by_address_.begin()) return std::nullopt;
    --it;
    if (address - it->address >= it->size) return std::nullopt;
    char off[16];
    std::snprintf(off, sizeof off, "+0x%x", address - it->address);
    return it->name + (address == it->address ? "" : off);
}

std::string ElfImage::describe(std::uint32_t address) const {
    if (auto name = symbol_at(address)) return *name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", address);
    return text;
}

}  // namespace emu

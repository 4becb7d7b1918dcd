/*
 * Answers what an image holds at an address and what that place is called. The constructor sorts
 * the symbols into a name map and three tables ordered by address: sized code and data, functions,
 * and local code labels. The lookups are binary searches over those tables, so whatever adds
 * entries has to sort them again before the next search. symbol_at() tries the tables from the
 * most to the least specific, and describe() falls back to the bare address. The segments serve
 * the byte queries separately from the symbols.
 */
#include "core/elf.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace emu {

namespace {

constexpr std::uint32_t kShfExecinstr = 4;
// Section indices from here up are reserved by ELF and do not index the section table.
constexpr std::uint16_t kShnLoreserve = 0xFF00;

bool by_address(const ElfFunction& a, const ElfFunction& b) { return a.address < b.address; }

// Needs `ranges` sorted by address. Only the nearest start at or below `address` is tried, so an
// outer range is not found behind a shorter one nested in it. The result points into the vector
// and lasts until that changes.
const ElfFunction* holding(const std::vector<ElfFunction>& ranges, std::uint32_t address) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), address,
                               [](std::uint32_t a, const ElfFunction& f) { return a < f.address; });
    if (it == ranges.begin()) return nullptr;
    --it;
    // Comparing the distance avoids a start + size that could wrap. For a start of 0x100 and size
    // 0x20, 0x11F is inside and 0x120 is not.
    return address - it->address < it->size ? &*it : nullptr;
}

}  // namespace

ElfImage::ElfImage(std::uint32_t entry, std::vector<ElfSegment> segments, std::vector<ElfSection> sections,
                   const std::vector<ElfSymbol>& symbols)
    : entry_(entry), segments_(std::move(segments)), sections_(std::move(sections)) {
    const auto in_code = [this](const ElfSymbol& s) {
        return s.section != 0 && s.section < kShnLoreserve && s.section < sections_.size() &&
               (sections_[s.section].flags & kShfExecinstr);
    };
    // Points into `symbols`, which is enough as the list is used only within this constructor.
    std::vector<const ElfSymbol*> labels;
    std::vector<ElfFunction> unsized_functions;
    for (const ElfSymbol& s : symbols) {
        // emplace keeps the first address where a name repeats, as local labels may. The address
        // goes in unchanged, while the tables below clear bit 0, which marks Thumb code in an ARM
        // function symbol: 0x8101 is entered as 0x8100.
        symbols_.emplace(s.name, s.address);
        if (s.code_or_data && s.size) by_address_.push_back({s.address & ~1u, s.size, s.name});
        if (s.function && s.size) functions_.push_back({s.name, s.address & ~1u, s.size});
        else if (!s.size && (s.function || (!s.code_or_data && in_code(s)))) labels.push_back(&s);
    }
    std::sort(by_address_.begin(), by_address_.end(),
              [](const Sized& a, const Sized& b) { return a.address < b.address; });
    // holding() searches this table in the loop below, so it must be in order by then.
    std::sort(functions_.begin(), functions_.end(), by_address);
    // A symbol without a size in code (an assembler's label) reaches up to the next symbol of
    // its section, or the section's end. One inside a sized function (a loop's label, an alias
    // at its first instruction, the linker's marks) names nothing of its own.
    for (const ElfSymbol* label : labels) {
        if (!in_code(*label)) continue;
        const std::uint32_t address = label->address & ~1u;
        if (holding(functions_, address)) continue;
        const ElfSection& section = sections_[label->section];
        // 64 bits wide, so that a section reaching the top of the address space does not wrap to
        // 0.
        std::uint64_t end = std::uint64_t{section.address} + section.size;
        // Only symbols strictly above the label cut it short, so aliases at one address get the
        // same range. A label at 0x100 in a section ending at 0x200, with the next symbol at
        // 0x140, gets size 0x40.
        for (const ElfSymbol& s : symbols)
            if (s.section == label->section && (s.address & ~1u) > address)
                end = std::min<std::uint64_t>(end, s.address & ~1u);
        if (end <= address) continue;
        // Function and global labels wait in a list of their own, since appending to functions_
        // here would upset the order holding() relies on.
        const ElfFunction range{label->name, address, static_cast<std::uint32_t>(end - address)};
        (label->function || label->global ? unsized_functions : code_labels_).push_back(range);
    }
    functions_.insert(functions_.end(), unsized_functions.begin(), unsized_functions.end());
    std::sort(functions_.begin(), functions_.end(), by_address);
    std::sort(code_labels_.begin(), code_labels_.end(), by_address);
}

void ElfImage::add_symbols_of(const ElfImage& other) {
    // A name both images have keeps this image's address.
    for (const auto& [name, address] : other.symbols_) symbols_.emplace(name, address);
    // Growing and sorting the tables invalidates pointers that function_at() and code_label_at()
    // gave out earlier.
    by_address_.insert(by_address_.end(), other.by_address_.begin(), other.by_address_.end());
    functions_.insert(functions_.end(), other.functions_.begin(), other.functions_.end());
    code_labels_.insert(code_labels_.end(), other.code_labels_.begin(), other.code_labels_.end());
    std::sort(by_address_.begin(), by_address_.end(),
              [](const Sized& a, const Sized& b) { return a.address < b.address; });
    std::sort(functions_.begin(), functions_.end(), by_address);
    std::sort(code_labels_.begin(), code_labels_.end(), by_address);
}

const ElfFunction* ElfImage::function_at(std::uint32_t address) const { return holding(functions_, address); }

const ElfFunction* ElfImage::code_label_at(std::uint32_t address) const { return holding(code_labels_, address); }

std::optional<std::vector<std::uint8_t>> ElfImage::memory_bytes(std::uint32_t& base, std::uint32_t max_bytes) const {
    // `base` is left untouched here, whereas a span that is too large still sets it.
    if (segments_.empty()) return std::vector<std::uint8_t>{};
    std::uint64_t low = UINT64_MAX, high = 0;
    for (const ElfSegment& s : segments_) {
        low = std::min<std::uint64_t>(low, s.address);
        high = std::max<std::uint64_t>(
            high, std::uint64_t{s.address} + std::max<std::uint64_t>(s.memory_size, s.bytes.size()));
    }
    base = static_cast<std::uint32_t>(low);
    // Tested before the allocation, so widely spread segments cost no memory.
    if (high - low > max_bytes) return std::nullopt;
    std::vector<std::uint8_t> bytes(high - low, 0);
    // Where segments overlap, the later one in the list wins.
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
    const auto named = [address](const std::string& name, std::uint32_t start) {
        char off[16];
        std::snprintf(off, sizeof off, "+0x%x", address - start);
        return name + (address == start ? "" : off);
    };
    // The same search as holding(), over the table that also has data objects.
    auto it = std::upper_bound(by_address_.begin(), by_address_.end(), address,
                               [](std::uint32_t a, const Sized& s) { return a < s.address; });
    if (it != by_address_.begin() && address - std::prev(it)->address < std::prev(it)->size)
        return named(std::prev(it)->name, std::prev(it)->address);
    // Reached for code whose symbol has no size, as by_address_ leaves that out.
    if (const ElfFunction* f = function_at(address)) return named(f->name, f->address);
    if (const ElfFunction* label = code_label_at(address)) return named(label->name, label->address);
    return std::nullopt;
}

std::string ElfImage::describe(std::uint32_t address) const {
    if (auto name = symbol_at(address)) return *name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", address);
    return text;
}

}  // namespace emu

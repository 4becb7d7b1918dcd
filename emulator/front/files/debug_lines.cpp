/*
 * Reads an image's DWARF through libdw and answers which source line an address belongs to.
 * DebugLines::read visits each compilation unit once, collecting its path, its line ranges and its
 * functions with their out-of-line and inlined entry points. File names are stored once and
 * referred to by index. Afterwards the ranges are sorted and trimmed until none overlap, which the
 * binary search in at() depends on. source_root uses just the unit paths.
 */
#include "front/files/debug_lines.hpp"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

namespace emu {
namespace {

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) close(fd);
    }
};
struct DwarfHandle {
    Dwarf* dwarf;
    ~DwarfHandle() {
        if (dwarf) dwarf_end(dwarf);
    }
};

std::string die_string(Dwarf_Die* die, unsigned name) {
    Dwarf_Attribute attribute;
    // The integrating lookup also follows a DIE's abstract origin or specification, so an inlined
    // copy yields the name held by the function it came from. A missing attribute gives an empty
    // string.
    const char* text = dwarf_formstring(dwarf_attr_integrate(die, name, &attribute));
    return text ? text : "";
}

// The DIE a function's copies share: the abstract instance the inlined and out-of-line copies
// point to, or the function's own DIE where it has none (it was never inlined).
Dwarf_Off function_key(Dwarf_Die* die) {
    Dwarf_Attribute attribute;
    Dwarf_Die origin;
    if (dwarf_attr(die, DW_AT_abstract_origin, &attribute) && dwarf_formref_die(&attribute, &origin))
        return dwarf_dieoffset(&origin);
    // Offsets count from the start of the debug information rather than of the unit, so one map
    // can hold the keys of all units.
    return dwarf_dieoffset(die);
}

// Calls found(die, key, entry, inlined) for every function with code under `parent`, however
// deeply nested (inlined into inlined copies, local classes).
template <typename Found>
void each_function_copy(Dwarf_Die* parent, Found&& found) {
    Dwarf_Die child;
    if (dwarf_child(parent, &child) != 0) return;
    do {
        const int tag = dwarf_tag(&child);
        Dwarf_Addr entry = 0;
        // Declarations and abstract instances have no entry address, so dwarf_entrypc fails and
        // they are not reported. Their children are still visited below.
        if ((tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine) && dwarf_entrypc(&child, &entry) == 0)
            found(&child, function_key(&child), static_cast<std::uint32_t>(entry), tag == DW_TAG_inlined_subroutine);
        each_function_copy(&child, found);
    } while (dwarf_siblingof(&child, &child) == 0);
}

}  // namespace

DebugLines DebugLines::read(const std::string& path) {
    // Declared before the DWARF handle on purpose: locals are destroyed in reverse order, so
    // dwarf_end runs before the descriptor it reads from is closed.
    FileDescriptor file{open(path.c_str(), O_RDONLY)};
    if (file.fd < 0) throw std::runtime_error(path + ": cannot open the image to read its line information");
    DebugLines lines;
    DwarfHandle handle{dwarf_begin(file.fd, DWARF_C_READ)};
    // A file that cannot be opened is an error, but one without debug information gives an empty
    // object, whose at() finds nothing for any address.
    if (!handle.dwarf) return lines;  // no DWARF at all

    std::map<std::string, std::uint32_t> file_index;
    const auto index_of = [&](const std::filesystem::path& path) {
        // Normalising lets different spellings of a path share one index: /w/src/../inc/a.h and
        // /w/inc/a.h are the same entry. The index is the size of files_ before the push, which is
        // where the new name lands.
        const std::string normal = path.lexically_normal().string();
        auto [it, added] = file_index.emplace(normal, static_cast<std::uint32_t>(lines.files_.size()));
        if (added) lines.files_.push_back(normal);
        return it->second;
    };
    std::map<Dwarf_Off, std::size_t> function_of;  // function_key -> functions_
    Dwarf_Off offset = 0, next = 0;
    std::size_t header_size = 0;
    while (dwarf_nextcu(handle.dwarf, offset, &next, &header_size, nullptr, nullptr, nullptr) == 0) {
        Dwarf_Die unit;
        Dwarf_Lines* table = nullptr;
        std::size_t count = 0;
        const bool has_unit = dwarf_offdie(handle.dwarf, offset + header_size, &unit) != nullptr;
        const std::string directory = has_unit ? die_string(&unit, DW_AT_comp_dir) : "";
        // A path the unit gives relative to the folder it was compiled in.
        const auto in_unit = [&](const char* path) {
            // With a compilation folder of /w/build, ../main.c becomes /w/build/../main.c, and
            // normalising later makes that /w/main.c.
            std::filesystem::path p = path;
            return p.is_relative() && !directory.empty() ? std::filesystem::path(directory) / p : p;
        };
        if (has_unit && dwarf_diename(&unit))
            lines.units_.push_back(in_unit(dwarf_diename(&unit)).lexically_normal().string());
        if (has_unit && dwarf_getsrclines(&unit, &table, &count) == 0) {
            // Each row holds from its address to the next row's; a row that ends a sequence
            // holds nothing.
            for (std::size_t i = 0; i + 1 < count; ++i) {
                Dwarf_Line* row = dwarf_onesrcline(table, i);
                Dwarf_Line* following = dwarf_onesrcline(table, i + 1);
                bool end_of_sequence = false;
                Dwarf_Addr address = 0, end = 0;
                int number = 0;
                dwarf_lineendsequence(row, &end_of_sequence);
                // The libdw calls return nonzero on failure. Line number 0 marks code with no
                // source line, so it is dropped too, as are rows that cover no addresses.
                if (end_of_sequence || dwarf_lineaddr(row, &address) || dwarf_lineaddr(following, &end) ||
                    dwarf_lineno(row, &number) || number <= 0 || end <= address)
                    continue;
                const char* name = dwarf_linesrc(row, nullptr, nullptr);
                if (!name) continue;
                lines.ranges_.push_back({static_cast<std::uint32_t>(address),
                                         static_cast<std::uint32_t>(end),
                                         {index_of(name), static_cast<std::uint32_t>(number)}});
            }
        }
        if (has_unit)
            each_function_copy(&unit, [&](Dwarf_Die* die, Dwarf_Off key, std::uint32_t entry, bool inlined) {
                // The first usable copy of a function creates its entry and later copies with the
                // same key add their addresses to it.
                auto [it, added] = function_of.emplace(key, lines.functions_.size());
                if (added) {
                    int line = 0;
                    const char* file = dwarf_decl_file(die);
                    // The linkage name comes first because it tells C++ overloads apart; functions
                    // without one, such as those in C, use the plain name.
                    std::string name = die_string(die, DW_AT_linkage_name);
                    if (name.empty()) name = die_string(die, DW_AT_name);
                    if (!file || dwarf_decl_line(die, &line) != 0 || line <= 0 || name.empty()) {
                        // The index was reserved before anything was pushed, so leaving it would
                        // make this key point at whichever function is added next. Erasing it also
                        // lets a later copy try again.
                        function_of.erase(it);
                        return;
                    }
                    lines.functions_.push_back(
                        {name, {index_of(in_unit(file)), static_cast<std::uint32_t>(line)}, std::nullopt, {}});
                }
                Function& f = lines.functions_[it->second];
                // A function that was inlined everywhere keeps an empty address and has only its
                // inlined entries.
                if (inlined) f.inlined.push_back(entry);
                else f.address = entry;
            });
        offset = next;
    }
    std::sort(lines.ranges_.begin(), lines.ranges_.end(),
              [](const Range& a, const Range& b) { return a.address < b.address; });
    // Rows that share an address (a line that compiled to nothing) give way to the last one.
    std::vector<Range> kept;
    for (const Range& r : lines.ranges_) {
        // Cuts the previous range where this one starts: 0x100-0x110 followed by 0x108-0x120
        // becomes 0x100-0x108 and 0x108-0x120. With equal starts the previous range shrinks to
        // nothing and is popped. One pop is enough, because earlier ranges were already cut to end
        // at or before its start.
        if (!kept.empty() && kept.back().end > r.address) kept.back().end = r.address;
        if (!kept.empty() && kept.back().end <= kept.back().address) kept.pop_back();
        kept.push_back(r);
    }
    lines.ranges_ = std::move(kept);
    return lines;
}

std::string DebugLines::source_root() const {
    std::optional<std::filesystem::path> root;
    for (const std::string& unit : units_) {
        std::error_code ec;
        // Units whose source is not on this machine, such as libraries built elsewhere, must not
        // shorten the common folder. The error_code form reports a failed lookup as false instead
        // of throwing.
        if (!std::filesystem::exists(unit, ec)) continue;
        const std::filesystem::path folder = std::filesystem::path(unit).parent_path();
        if (!root) {
            root = folder;
            continue;
        }
        std::filesystem::path common;
        // Compares whole path components, not characters: /w/src/core and /w/src/cpu give /w/src,
        // not /w/src/c.
        for (auto a = root->begin(), b = folder.begin(); a != root->end() && b != folder.end() && *a == *b; ++a, ++b)
            common /= *a;
        root = common;
    }
    return root ? root->string() : std::string();
}

std::optional<SourceLine> DebugLines::at(std::uint32_t address) const {
    // Finds the first range starting after the address; the one before it is the only candidate.
    // Gaps between ranges are possible, so its end is checked as well: with 0x100-0x108 and
    // 0x120-0x130, address 0x10A steps back to the first range and is rejected.
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                               [](std::uint32_t a, const Range& r) { return a < r.address; });
    if (it == ranges_.begin()) return std::nullopt;
    --it;
    if (address >= it->end) return std::nullopt;
    return it->source;
}

std::string demangled(const std::string& symbol) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. When it
    // reports failure the symbol is returned unchanged.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : symbol;
}

}  // namespace emu

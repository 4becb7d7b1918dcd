#include "front/debug_lines.hpp"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <unistd.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace emu {
namespace {

struct FileDescriptor {
    int fd;
    ~FileDescriptor() { if (fd >= 0) close(fd); }
};
struct DwarfHandle {
    Dwarf* dwarf;
    ~DwarfHandle() { if (dwarf) dwarf_end(dwarf); }
};

}  // namespace

DebugLines DebugLines::read(const std::string& path) {
    FileDescriptor file{open(path.c_str(), O_RDONLY)};
    if (file.fd < 0) throw std::runtime_error(path + ": cannot open the image to read its line information");
    DebugLines lines;
    DwarfHandle handle{dwarf_begin(file.fd, DWARF_C_READ)};
    if (!handle.dwarf) return lines;  // no DWARF at all

    std::map<std::string, std::uint32_t> file_index;
    Dwarf_Off offset = 0, next = 0;
    std::size_t header_size = 0;
    while (dwarf_nextcu(handle.dwarf, offset, &next, &header_size, nullptr, nullptr, nullptr) == 0) {
        Dwarf_Die unit;
        Dwarf_Lines* table = nullptr;
        std::size_t count = 0;
        const bool has_unit = dwarf_offdie(handle.dwarf, offset + header_size, &unit) != nullptr;
        if (has_unit && dwarf_diename(&unit)) {
            std::filesystem::path name = dwarf_diename(&unit);
            Dwarf_Attribute attribute;
            const char* directory = dwarf_formstring(dwarf_attr(&unit, DW_AT_comp_dir, &attribute));
            if (name.is_relative() && directory) name = std::filesystem::path(directory) / name;
            lines.units_.push_back(name.lexically_normal().string());
        }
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
                if (end_of_sequence || dwarf_lineaddr(row, &address) || dwarf_lineaddr(following, &end) ||
                    dwarf_lineno(row, &number) || number <= 0 || end <= address)
                    continue;
                const char* name = dwarf_linesrc(row, nullptr, nullptr);
                if (!name) continue;
                const std::string normal = std::filesystem::path(name).lexically_normal().string();
                auto [it, added] = file_index.emplace(normal, static_cast<std::uint32_t>(lines.files_.size()));
                if (added) lines.files_.push_back(normal);
                lines.ranges_.push_back({static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(end),
                                         {it->second, static_cast<std::uint32_t>(number)}});
            }
        }
        offset = next;
    }
    std::sort(lines.ranges_.begin(), lines.ranges_.end(), [](const Range& a, const Range& b) { return a.address < b.address; });
    // Rows that share an address (a line that compiled to nothing) give way to the last one.
    std::vector<Range> kept;
    for (const Range& r : lines.ranges_) {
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
        if (!std::filesystem::exists(unit, ec)) continue;
        const std::filesystem::path folder = std::filesystem::path(unit).parent_path();
        if (!root) { root = folder; continue; }
        std::filesystem::path common;
        for (auto a = root->begin(), b = folder.begin(); a != root->end() && b != folder.end() && *a == *b; ++a, ++b)
            common /= *a;
        root = common;
    }
    return root ? root->string() : std::string();
}

std::optional<SourceLine> DebugLines::at(std::uint32_t address) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                               [](std::uint32_t a, const Range& r) { return a < r.address; });
    if (it == ranges_.begin()) return std::nullopt;
    --it;
    if (address >= it->end) return std::nullopt;
    return it->source;
}

std::string demangled(const std::string& symbol) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : symbol;
}

}  // namespace emu

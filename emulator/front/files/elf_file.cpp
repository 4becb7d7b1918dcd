#include "front/files/elf_file.hpp"

#include "front/files/input_file.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace emu {
namespace {

// An image with its debugging information is a few MB; SDRAM itself holds 8 MB.
constexpr std::size_t kLargestElfFile = 64u << 20;

constexpr std::uint16_t kEtExec = 2, kEmArm = 40;
constexpr std::uint32_t kPtLoad = 1, kPfX = 1, kShtSymtab = 2;
constexpr std::size_t kHeaderSize = 52, kProgramHeaderSize = 32, kSectionHeaderSize = 40, kSymbolSize = 16;

// Every read is checked against the file's size first: whatever the header says, nothing is
// read outside the file.
struct Reader {
    const std::vector<std::uint8_t>& data;
    const std::string& path;
    std::runtime_error fault(const std::string& why) const {
        return std::runtime_error(path + ": not a usable image: " + why +
                                  " (build it with 'make', or give the path of a kiosk.elf)");
    }
    bool inside(std::uint64_t at, std::uint64_t n) const { return at <= data.size() && n <= data.size() - at; }
    void need(std::uint64_t at, std::uint64_t n, const std::string& what) const {
        if (!inside(at, n)) throw fault(what + " lies outside the file");
    }
    std::uint32_t u32(std::size_t at) const {
        need(at, 4, "a field");
        return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
    }
    std::uint16_t u16(std::size_t at) const {
        need(at, 2, "a field");
        return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    }
    // A NUL-terminated name in the string table at [table, table + size).
    std::string str(std::uint64_t table, std::uint64_t size, std::uint32_t at) const {
        if (at >= size) throw fault("a name lies outside its string table");
        std::string s;
        for (std::uint64_t i = table + at; i < table + size && data[i]; ++i) s.push_back(static_cast<char>(data[i]));
        return s;
    }
};

std::string hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

std::vector<ElfSegment> read_segments(const Reader& r) {
    const std::uint32_t phoff = r.u32(28);
    const std::uint16_t phentsize = r.u16(42), phnum = r.u16(44);
    if (phnum == 0) throw r.fault("it has no program headers, so nothing to load");
    if (phentsize != kProgramHeaderSize)
        throw r.fault("its program headers are " + std::to_string(phentsize) + " bytes each, not " +
                      std::to_string(kProgramHeaderSize));
    r.need(phoff, std::uint64_t{phnum} * kProgramHeaderSize, "the program header table");
    std::vector<ElfSegment> segments;
    for (unsigned i = 0; i < phnum; ++i) {
        const std::size_t p = phoff + std::size_t{i} * kProgramHeaderSize;
        if (r.u32(p) != kPtLoad) continue;
        const std::uint32_t offset = r.u32(p + 4), paddr = r.u32(p + 12), filesz = r.u32(p + 16), memsz = r.u32(p + 20),
                            flags = r.u32(p + 24);
        const std::string which = "loadable segment " + std::to_string(i) + " (at " + hex(paddr) + ")";
        if (memsz < filesz)
            throw r.fault(which + " holds " + std::to_string(filesz) + " bytes of the file in " +
                          std::to_string(memsz) + " bytes of memory");
        if (std::uint64_t{paddr} + memsz > 0x100000000ull) throw r.fault(which + " runs past the 4 GB address space");
        r.need(offset, filesz, which);
        if (memsz == 0) continue;
        segments.push_back({paddr, std::vector<std::uint8_t>(r.data.begin() + offset, r.data.begin() + offset + filesz),
                            memsz, (flags & kPfX) != 0});
    }
    if (segments.empty()) throw r.fault("it has no loadable segment");
    std::vector<const ElfSegment*> by_address;
    for (const ElfSegment& s : segments) by_address.push_back(&s);
    std::sort(by_address.begin(), by_address.end(), [](auto* a, auto* b) { return a->address < b->address; });
    for (std::size_t i = 1; i < by_address.size(); ++i) {
        const ElfSegment& a = *by_address[i - 1];
        const ElfSegment& b = *by_address[i];
        if (std::uint64_t{a.address} + a.memory_size > b.address)
            throw r.fault("its loadable segments at " + hex(a.address) + " and " + hex(b.address) + " overlap");
    }
    return segments;
}

void check_entry(const Reader& r, std::uint32_t entry, const std::vector<ElfSegment>& segments) {
    // The boot program branches to the entry in ARM state: a Thumb (odd) or unaligned entry, or
    // one outside the code loaded, would run something else than the image.
    if (entry % 4 != 0) throw r.fault("its entry point " + hex(entry) + " is not a 4-aligned ARM instruction");
    for (const ElfSegment& s : segments)
        if (s.executable && entry >= s.address && std::uint64_t{entry} + 4 <= std::uint64_t{s.address} + s.bytes.size())
            return;
    throw r.fault("its entry point " + hex(entry) + " is not in the code of an executable loadable segment");
}

struct Tables {
    std::vector<ElfSection> sections;
    std::vector<ElfSymbol> symbols;
};

Tables read_sections(const Reader& r) {
    Tables t;
    const std::uint32_t shoff = r.u32(32);
    const std::uint16_t shentsize = r.u16(46), shnum = r.u16(48), shstrndx = r.u16(50);
    if (shnum == 0) return t;  // a stripped image: no names to trace by
    if (shentsize != kSectionHeaderSize)
        throw r.fault("its section headers are " + std::to_string(shentsize) + " bytes each, not " +
                      std::to_string(kSectionHeaderSize));
    r.need(shoff, std::uint64_t{shnum} * kSectionHeaderSize, "the section header table");
    auto header = [&](unsigned i) { return shoff + std::size_t{i} * kSectionHeaderSize; };
    // A string table's bytes: [offset, offset + size) of the file.
    auto string_table = [&](unsigned i, const std::string& what) {
        if (i >= shnum) throw r.fault(what + " is section " + std::to_string(i) + " of " + std::to_string(shnum));
        const std::uint32_t offset = r.u32(header(i) + 16), size = r.u32(header(i) + 20);
        r.need(offset, size, what);
        return std::pair<std::uint64_t, std::uint64_t>{offset, size};
    };
    std::pair<std::uint64_t, std::uint64_t> names{0, 0};
    if (shstrndx != 0) names = string_table(shstrndx, "the section name table");
    for (unsigned i = 0; i < shnum; ++i) {
        const std::size_t s = header(i);
        ElfSection sec{shstrndx ? r.str(names.first, names.second, r.u32(s)) : std::string(),
                       r.u32(s + 4),
                       r.u32(s + 8),
                       r.u32(s + 12),
                       r.u32(s + 20),
                       r.u32(s + 16)};
        if (sec.type != kShtSymtab) {
            t.sections.push_back(std::move(sec));
            continue;
        }
        const std::uint32_t entsize = r.u32(s + 36) ? r.u32(s + 36) : kSymbolSize;
        if (entsize != kSymbolSize) throw r.fault("its symbols are " + std::to_string(entsize) + " bytes each");
        r.need(sec.offset, sec.size, "the symbol table");
        const auto strings = string_table(r.u32(s + 24), "the symbol table's names");
        for (std::uint32_t at = 0; at + kSymbolSize <= sec.size; at += kSymbolSize) {
            const std::size_t e = sec.offset + at;
            std::string name = r.str(strings.first, strings.second, r.u32(e));
            if (name.empty() || name[0] == '$') continue;  // mapping symbols
            const unsigned type = r.data[e + 12] & 0xF, binding = r.data[e + 12] >> 4;
            t.symbols.push_back({name, r.u32(e + 4), r.u32(e + 8), type == 1 || type == 2,  // STT_OBJECT, STT_FUNC
                                 type == 2, binding == 1 || binding == 2, r.u16(e + 14)});  // STB_GLOBAL, STB_WEAK
        }
        t.sections.push_back(std::move(sec));
    }
    return t;
}

}  // namespace

ElfImage parse_elf(const std::vector<std::uint8_t>& data, const std::string& path) {
    Reader r{data, path};
    if (data.size() < kHeaderSize || std::memcmp(data.data(),
                                                 "\x7f"
                                                 "ELF",
                                                 4) != 0)
        throw std::runtime_error(path + ": not an ELF file (build it with 'make', or give the path of a kiosk.elf)");
    if (data[4] != 1 || data[5] != 1 || data[6] != 1 || r.u16(18) != kEmArm)
        throw r.fault("not a 32-bit little-endian ARM ELF file");
    if (r.u16(16) != kEtExec) throw r.fault("not an executable (a linked image) but an object or library");
    std::vector<ElfSegment> segments = read_segments(r);
    const std::uint32_t entry = r.u32(24);
    check_entry(r, entry, segments);
    Tables tables = read_sections(r);
    return ElfImage(entry, std::move(segments), std::move(tables.sections), tables.symbols);
}

ElfImage read_elf(const std::string& path) {
    return parse_elf(read_input_file(path, "the image", kLargestElfFile, "an image with its debugging information"),
                     path);
}

}  // namespace emu

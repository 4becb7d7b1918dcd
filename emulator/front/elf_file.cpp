#include "front/elf_file.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace emu {
namespace {

struct Reader {
    const std::vector<std::uint8_t>& data;
    const std::string& path;
    std::uint32_t u32(std::size_t at) const {
        need(at, 4);
        return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
    }
    std::uint16_t u16(std::size_t at) const {
        need(at, 2);
        return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    }
    void need(std::size_t at, std::size_t n) const {
        if (at + n > data.size() || at + n < at) throw std::runtime_error(path + ": truncated ELF file");
    }
    std::string str(std::size_t at) const {
        std::string s;
        while (at < data.size() && data[at]) s.push_back(static_cast<char>(data[at++]));
        return s;
    }
};

}  // namespace

ElfImage read_elf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open the image (build it with 'make', or give the path of a kiosk.elf)");
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r{data, path};
    if (data.size() < 52 || std::memcmp(data.data(), "\x7f" "ELF", 4) != 0)
        throw std::runtime_error(path + ": not an ELF file");
    if (data[4] != 1 || data[5] != 1 || r.u16(18) != 40)
        throw std::runtime_error(path + ": not a 32-bit little-endian ARM ELF file");

    std::vector<ElfSegment> segments;
    std::vector<ElfSection> sections;
    std::vector<ElfSymbol> symbols;
    std::uint32_t phoff = r.u32(28), shoff = r.u32(32);
    std::uint16_t phentsize = r.u16(42), phnum = r.u16(44), shentsize = r.u16(46), shnum = r.u16(48), shstrndx = r.u16(50);

    for (unsigned i = 0; i < phnum; ++i) {
        std::size_t p = phoff + static_cast<std::size_t>(i) * phentsize;
        if (r.u32(p) != 1) continue;  // PT_LOAD
        std::uint32_t offset = r.u32(p + 4), paddr = r.u32(p + 12), filesz = r.u32(p + 16), memsz = r.u32(p + 20);
        if (memsz == 0) continue;
        r.need(offset, filesz);
        ElfSegment seg{paddr, std::vector<std::uint8_t>(data.begin() + offset, data.begin() + offset + filesz), memsz};
        segments.push_back(std::move(seg));
    }

    std::uint32_t shstr_offset = shnum > shstrndx ? r.u32(shoff + static_cast<std::size_t>(shstrndx) * shentsize + 16) : 0;
    std::size_t symtab = 0, strtab_offset = 0;
    std::uint32_t symtab_size = 0, symtab_entsize = 16;
    for (unsigned i = 0; i < shnum; ++i) {
        std::size_t s = shoff + static_cast<std::size_t>(i) * shentsize;
        ElfSection sec{r.str(shstr_offset + r.u32(s)), r.u32(s + 4), r.u32(s + 8), r.u32(s + 12), r.u32(s + 20), r.u32(s + 16)};
        if (sec.type == 2) {  // SHT_SYMTAB
            symtab = sec.offset;
            symtab_size = sec.size;
            symtab_entsize = r.u32(s + 36) ? r.u32(s + 36) : 16;
            std::uint32_t link = r.u32(s + 24);
            strtab_offset = r.u32(shoff + static_cast<std::size_t>(link) * shentsize + 16);
        }
        sections.push_back(std::move(sec));
    }
    for (std::uint32_t at = 0; symtab && at + symtab_entsize <= symtab_size; at += symtab_entsize) {
        std::size_t e = symtab + at;
        std::string name = r.str(strtab_offset + r.u32(e));
        if (name.empty() || name[0] == '$') continue;  // mapping symbols
        std::uint32_t value = r.u32(e + 4), size = r.u32(e + 8);
        unsigned type = data[e + 12] & 0xF;
        symbols.push_back({name, value, size, type == 1 || type == 2, type == 2});  // STT_OBJECT, STT_FUNC
    }
    return ElfImage(r.u32(24), std::move(segments), std::move(sections), symbols);
}

}  // namespace emu

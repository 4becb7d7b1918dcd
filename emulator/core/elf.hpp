// Reads the board image: a 32-bit little-endian ARM ELF file, its loadable contents and symbols.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace emu {

struct ElfSection {
    std::string name;
    std::uint32_t type;   // SHT_PROGBITS 1, SHT_NOBITS 8, ...
    std::uint32_t flags;  // SHF_ALLOC 2 ...
    std::uint32_t address;
    std::uint32_t size;
    std::uint32_t offset;
};

struct ElfSegment {
    std::uint32_t address;  // physical (load) address
    std::vector<std::uint8_t> bytes;  // file contents
    std::uint32_t memory_size;        // the rest up to this size is zero-initialised
};

class ElfImage {
public:
    // Throws std::runtime_error with a message naming the file and the problem.
    static ElfImage read(const std::string& path);

    std::uint32_t entry() const { return entry_; }
    const std::vector<ElfSegment>& segments() const { return segments_; }
    const std::vector<ElfSection>& sections() const { return sections_; }
    std::optional<std::uint32_t> symbol(const std::string& name) const;
    // The function or object whose range holds `address`, for traces ("isr_tick+0x1c").
    std::string describe(std::uint32_t address) const;
    const std::map<std::string, std::uint32_t>& symbols() const { return symbols_; }

private:
    std::uint32_t entry_ = 0;
    std::vector<ElfSegment> segments_;
    std::vector<ElfSection> sections_;
    std::map<std::string, std::uint32_t> symbols_;
    struct Sized { std::uint32_t address, size; std::string name; };
    std::vector<Sized> by_address_;
};

}  // namespace emu

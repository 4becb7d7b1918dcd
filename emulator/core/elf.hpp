// The board image as an ELF file describes it: its loadable contents, sections and symbols
// (front/files/elf_file reads one from its file).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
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
    std::uint32_t address;            // physical (load) address
    std::vector<std::uint8_t> bytes;  // file contents
    std::uint32_t memory_size;        // the rest up to this size is zero-initialised
    bool executable = true;           // PF_X: the entry point must lie in such a segment
};

struct ElfSymbol {
    std::string name;
    std::uint32_t address;
    std::uint32_t size;
    bool code_or_data;  // a function or an object, which traces name addresses by
    bool function = false;
    bool global = false;
    std::uint16_t section = 0;  // the index of the section it lies in (0: none, 0xFFF1: absolute)
};

// A function of the image, by its symbol: where its code is.
struct ElfFunction {
    std::string name;
    std::uint32_t address;
    std::uint32_t size;
};

class ElfImage {
public:
    ElfImage() = default;
    ElfImage(std::uint32_t entry, std::vector<ElfSegment> segments, std::vector<ElfSection> sections,
             const std::vector<ElfSymbol>& symbols);

    std::uint32_t entry() const { return entry_; }
    const std::vector<ElfSegment>& segments() const { return segments_; }
    const std::vector<ElfSection>& sections() const { return sections_; }
    // What a loader leaves in memory: the loadable segments laid out from the lowest address
    // (`base`), the gaps and each segment's zero-initialised rest as zeros. Empty without
    // segments; nullopt where they span more than `max_bytes`.
    std::optional<std::vector<std::uint8_t>> memory_bytes(std::uint32_t& base, std::uint32_t max_bytes) const;
    // The `size` bytes the image holds from `address` on, inside the file contents of one
    // loadable segment (a constant table, whatever memory holds at the moment); nullopt where
    // they are not.
    std::optional<std::span<const std::uint8_t>> contents(std::uint32_t address, std::uint32_t size) const;
    std::optional<std::uint32_t> symbol(const std::string& name) const;
    // The function or object whose range holds `address`, else the code label before it, for
    // traces ("isr_tick+0x1c", "irq_entry+0x8"), or nullopt; describe() falls back to the
    // address itself.
    std::optional<std::string> symbol_at(std::uint32_t address) const;
    std::string describe(std::uint32_t address) const;
    const std::map<std::string, std::uint32_t>& symbols() const { return symbols_; }
    // The functions, in address order, and the one whose code holds `address`: those with a
    // size, and the code symbols an assembler source leaves without one (a global label such
    // as the boot program's `reset`, a library's `__aeabi_uldivmod`), which reach up to the
    // next symbol or the end of their section.
    const std::vector<ElfFunction>& functions() const { return functions_; }
    const ElfFunction* function_at(std::uint32_t address) const;
    // Code outside every function: the local label of an assembler source that holds `address`
    // (the boot program's `irq_entry`), up to the next symbol; nullptr where there is none.
    const ElfFunction* code_label_at(std::uint32_t address) const;
    // Names also the code and data of `other` (the boot program beside the kiosk's image), for
    // reports, traces and profiles; its contents are not loaded.
    void add_symbols_of(const ElfImage& other);

private:
    std::uint32_t entry_ = 0;
    std::vector<ElfSegment> segments_;
    std::vector<ElfSection> sections_;
    std::map<std::string, std::uint32_t> symbols_;
    struct Sized {
        std::uint32_t address, size;
        std::string name;
    };
    std::vector<Sized> by_address_;
    std::vector<ElfFunction> functions_;
    std::vector<ElfFunction> code_labels_;
};

}  // namespace emu

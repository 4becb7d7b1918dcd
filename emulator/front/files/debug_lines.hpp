// The image's DWARF line information (.debug_line): which source line each instruction address
// was compiled from, and where each function is declared and was inlined (.debug_info), read
// with elfutils' libdw, for the profile and coverage of the firmware.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu {

struct SourceLine {
    std::uint32_t file;  // index into DebugLines::files()
    std::uint32_t line;
};

class DebugLines {
public:
    // The line table of the ELF file at `path`; an empty table where it has none (an image built
    // without -g). Throws std::runtime_error when the file cannot be read.
    static DebugLines read(const std::string& path);

    // Addresses [address, end) compiled from one line, in address order, without overlaps.
    struct Range {
        std::uint32_t address, end;
        SourceLine source;
    };
    const std::vector<Range>& ranges() const { return ranges_; }
    // Source files by absolute, normalised path.
    const std::vector<std::string>& files() const { return files_; }
    std::optional<SourceLine> at(std::uint32_t address) const;
    // The main source file of each compilation unit, absolute and normalised.
    const std::vector<std::string>& units() const { return units_; }
    // The folder that holds every unit whose source is on this machine: the image's own source
    // tree (the toolchain's libraries, built elsewhere, fall outside it); empty if none is.
    std::string source_root() const;
    bool empty() const { return ranges_.empty(); }

    // A function of the sources: its declaration, its out-of-line copy if the image has one, and
    // the entry of every copy the compiler inlined into a caller. A function whose every call
    // was inlined still ran when one of those did.
    struct Function {
        std::string name;  // the linkage name where it has one (the symbol's), else the source's
        SourceLine declared;
        std::optional<std::uint32_t> address;  // the out-of-line copy's first instruction
        std::vector<std::uint32_t> inlined;    // the first instruction of each inlined copy
    };
    const std::vector<Function>& functions() const { return functions_; }

private:
    std::vector<Range> ranges_;
    std::vector<std::string> files_;
    std::vector<std::string> units_;
    std::vector<Function> functions_;
};

// A symbol's name as the source spells it ("esVocal(unsigned char)" for "_ZL7esVocalh"); the
// name itself where it is not a mangled C++ name.
std::string demangled(const std::string& symbol);

}  // namespace emu

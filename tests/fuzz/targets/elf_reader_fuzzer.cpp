// The emulator's ELF reader on arbitrary files: every file is either refused with a message
// naming it or read into an image whose segments hold no more bytes than their memory size, do
// not overlap, and whose entry is a 4-aligned instruction inside an executable one; nothing is
// read outside the file, and nothing is allocated that the file's size does not bound.
#include "front/files/elf_file.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "elf reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    emu::ElfImage image;
    try {
        image = emu::parse_elf(file, "fuzz.elf");
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("fuzz.elf: ", 0) != 0) fail("a refusal does not name the file");
        return 0;
    }
    const auto& segments = image.segments();
    if (segments.empty()) fail("an image with nothing to load was taken");
    bool entry_in_code = false;
    for (const emu::ElfSegment& s : segments) {
        if (s.bytes.size() > s.memory_size) fail("a segment holds more bytes than its memory size");
        if (s.bytes.size() > size) fail("a segment holds more bytes than the file");
        if (std::uint64_t{s.address} + s.memory_size > 0x100000000ull) fail("a segment runs past 4 GB");
        if (s.executable && image.entry() >= s.address &&
            std::uint64_t{image.entry()} + 4 <= s.address + s.bytes.size())
            entry_in_code = true;
        for (const emu::ElfSegment& t : segments)
            if (&s != &t && s.address < std::uint64_t{t.address} + t.memory_size &&
                t.address < std::uint64_t{s.address} + s.memory_size)
                fail("overlapping segments were taken");
    }
    if (!entry_in_code || image.entry() % 4 != 0) fail("an entry outside the code, or unaligned, was taken");
    for (const auto& [name, address] : image.symbols()) (void)image.describe(address);
    return 0;
}

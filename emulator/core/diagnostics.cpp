#include "diagnostics.hpp"

#include <cstdio>

namespace emu {

void Diagnostics::emit(const std::string& line) {
    if (sink) sink(line);
    else std::fprintf(stderr, "s3cev40-emu: %s\n", line.c_str());
}

void Diagnostics::unimplemented(const UnimplementedAccess& a) {
    ++unimplemented_count_;
    if (unimplemented_.size() < kKeptAccesses) {
        unimplemented_.push_back(a);
        char line[160];
        if (a.write)
            std::snprintf(line, sizeof line, "unimplemented register: %u-bit write of 0x%08x at 0x%08x (pc 0x%08x)",
                          a.size * 8, a.value, a.address, a.pc);
        else
            std::snprintf(line, sizeof line, "unimplemented register: %u-bit read at 0x%08x (pc 0x%08x)",
                          a.size * 8, a.address, a.pc);
        emit(line);
    }
}

void Diagnostics::misaligned(std::uint32_t address, unsigned size, bool write, std::uint32_t pc) {
    ++misaligned_count_;
    if (misaligned_count_ <= kKeptAccesses) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "misaligned %u-bit %s at 0x%08x (pc 0x%08x): an ARM7TDMI rotates or drops the low address bits",
                      size * 8, write ? "write" : "read", address, pc);
        emit(line);
    }
}

void Diagnostics::warn(const std::string& message) {
    if (warnings_.size() < 64) {
        warnings_.push_back(message);
        emit(message);
    }
}

}  // namespace emu

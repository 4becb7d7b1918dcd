// What the emulated board reports about the firmware: accesses no model implements,
// misaligned accesses, protocol violations seen by the board's devices, fatal bus errors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace emu {

struct UnimplementedAccess {
    std::uint32_t address;
    unsigned size;
    bool write;
    std::uint32_t value;
    std::uint32_t pc;  // start of the translated block that made the access
};

class Diagnostics {
public:
    static constexpr std::size_t kKeptAccesses = 16;

    void unimplemented(const UnimplementedAccess& access);
    void misaligned(std::uint32_t address, unsigned size, bool write, std::uint32_t pc);
    // A device-level problem worth a line on stderr (codec timing, a DMA misprogramming...).
    void warn(const std::string& message);

    std::uint64_t unimplemented_count() const { return unimplemented_count_; }
    const std::vector<UnimplementedAccess>& unimplemented_accesses() const { return unimplemented_; }
    std::uint64_t misaligned_count() const { return misaligned_count_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

    // Where the lines go; stderr by default, silenced in tests that expect them.
    std::function<void(const std::string&)> sink;

private:
    void emit(const std::string& line);
    std::uint64_t unimplemented_count_ = 0;
    std::uint64_t misaligned_count_ = 0;
    std::vector<UnimplementedAccess> unimplemented_;
    std::vector<std::string> warnings_;
};

}  // namespace emu

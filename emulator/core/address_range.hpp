// A range of the processor's address space.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace emu {

struct AddressRange {
    std::uint32_t base;
    std::uint32_t size;
    constexpr std::uint32_t end() const { return base + size; }  // one past the last byte
    constexpr bool contains(std::uint32_t address) const { return address - base < size; }
    // Whether [address, address + bytes) lies inside.
    constexpr bool holds(std::uint32_t address, std::uint32_t bytes) const {
        return address >= base && bytes <= size && address - base <= size - bytes;
    }
};

// "0x0C150000": an address as messages, manifests and scripts write it.
inline std::string hex_address(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", address);
    return text;
}

}  // namespace emu

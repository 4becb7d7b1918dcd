// Which instruction of a translated block made a data access. The engine tells a device
// callback only the start of the block running (its PC is synchronised per block, not per
// instruction); the general registers and the flags, though, are current at the access. On the
// rare path of a report, the block's ARM loads and stores are decoded from its start and each
// one's addresses evaluated with those registers; the access's number among the block's device
// accesses tells two instructions apart that reach the same address.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace emu {

struct DataAccess {
    std::uint32_t address;
    unsigned size;  // bytes
    bool write;
};

struct BlockState {
    std::uint32_t start;                      // address of the block's first instruction
    std::span<const std::uint8_t> code;       // the block's ARM instructions
    std::array<std::uint32_t, 15> registers;  // r0..r14 of the current mode, as they stand
    std::uint32_t cpsr;
};

// The data accesses an ARM instruction makes, in the order it makes them, evaluated with the
// registers and flags as they stand right before it runs (exact then): none where its condition
// fails or it is not a load or store.
struct InstructionAccesses {
    std::array<DataAccess, 17> list{};
    unsigned count = 0;
};
InstructionAccesses accesses_before(std::uint32_t insn, std::uint32_t at,
                                    const std::array<std::uint32_t, 15>& registers, std::uint32_t cpsr);

// The instruction that made `access`. `device_ordinal`: how many device accesses the block made
// before it (nullopt for an access to memory); `is_device`: whether an address is a device's.
// nullopt when no instruction of the block can have made it (or the block is Thumb code).
std::optional<std::uint32_t> instruction_of(const BlockState& block, const DataAccess& access,
                                            std::optional<unsigned> device_ordinal,
                                            const std::function<bool(std::uint32_t)>& is_device);

}  // namespace emu

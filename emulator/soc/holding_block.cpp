/*
 * Provides register blocks that have storage but no behaviour. The constructor picks a block's
 * name, identifier and register table through table_of() and hands them to Device, which does the
 * rest, as no access method is overridden here.
 */
#include "soc/holding_block.hpp"

namespace emu {
namespace {

// The bit layouts of these registers are not modelled: every bit holds what is written.
constexpr Register held(std::string_view name, std::uint32_t offset, std::string_view description,
                        std::uint32_t reset = 0) {
    return {.name = name, .offset = offset, .description = description, .reset = reset, .writable = 0xFFFFFFFF};
}

// clang-format off
constexpr Register kSystemConfiguration[] = {
    held("SYSCFG", 0x0, "System configuration: cache and write buffer", 0x1),
    held("NCACHBE0", 0x4, "Non-cacheable area 0: start and end"),
    held("NCACHBE1", 0x8, "Non-cacheable area 1: start and end"),
};
// clang-format on
constexpr Register kBusPriority[] = {held("SBUSCON", 0x0, "System bus priorities", 0x80001B1B)};

// Holds views, so the names and register tables behind it must outlive it; the ones used here are
// literals and constants.
struct BlockTable {
    std::string_view name, identifier;
    std::span<const Register> registers;
};
BlockTable table_of(HoldingBlock::Block block) {
    using B = HoldingBlock::Block;
    // A new Block value needs a case here. Without one the block gets an empty name and no
    // registers.
    switch (block) {
        case B::SystemConfiguration: return {"system configuration", "SYSCFG", kSystemConfiguration};
        case B::BusPriority: return {"bus priority", "SBUS", kBusPriority};
    }
    return {};
}

}  // namespace

HoldingBlock::HoldingBlock(Block block, Diagnostics& diagnostics)
    : Device(table_of(block).name, table_of(block).identifier, table_of(block).registers, diagnostics) {}

}  // namespace emu

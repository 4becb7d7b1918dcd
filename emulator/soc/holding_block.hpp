// Blocks whose registers hold what is written and do nothing the board needs: the system
// configuration (cache and write buffer, non-cacheable areas) and the bus priorities, written
// once at start-up. The cache is not modelled, only noted.
#pragma once

#include "core/device.hpp"

namespace emu {

class HoldingBlock final : public Device {
public:
    enum class Block { SystemConfiguration, BusPriority };
    HoldingBlock(Block block, Diagnostics& diagnostics);
};

}  // namespace emu

// Blocks the kiosk does not use and the model leaves out: the synchronous serial interface, the
// A/D converter, the IIC interface and the general DMA. Their registers are named, so that every
// access to them is refused and reported by name rather than as an access to nothing.
#pragma once

#include "core/device.hpp"

namespace emu {

class UnmodelledBlock final : public Device {
public:
    enum class Block { Sio, Adc, Iic, Zdma };
    UnmodelledBlock(Block block, Diagnostics& diagnostics);
};

}  // namespace emu

// Blocks with registers and no behaviour the board needs. System configuration (cache and
// write buffer, non-cacheable areas) and bus priorities are written once and hold what is
// written; the cache is not modelled, only noted. The synchronous serial interface, the A/D converter, the IIC interface
// and the general DMA are not modelled at all: every access to them is reported by name.
#pragma once

#include "core/device.hpp"

namespace emu {

class PlainRegisters final : public Device {
public:
    enum class Block { SystemConfiguration, BusPriority, Sio, Adc, Iic, Zdma };
    PlainRegisters(Block block, Diagnostics& diagnostics);
};

}  // namespace emu

// The UDA1341TS codec: its L3 bus decoded from the pins, its registers, and its audio output.
#pragma once

#include "core/diagnostics.hpp"
#include "core/scheduler.hpp"
#include "soc/io_ports.hpp"

namespace emu {

class Codec {
public:
    Codec(Scheduler& scheduler, IoPorts& ports, Diagnostics& diagnostics)
        : scheduler_(scheduler), ports_(ports), diagnostics_(diagnostics) {}

private:
    [[maybe_unused]] Scheduler& scheduler_;
    [[maybe_unused]] IoPorts& ports_;
    [[maybe_unused]] Diagnostics& diagnostics_;
};

}  // namespace emu

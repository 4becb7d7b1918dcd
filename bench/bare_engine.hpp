// The limit the emulator is measured against: the same engine (Unicorn, the ARMv4T model) with
// nothing of the emulator around it: no hook, no device, the memory mapped as plain RAM.
#pragma once

#include <cstdint>
#include <span>

namespace bench {

struct BareRun {
    double seconds;    // wall time of the engine's run alone
    std::uint32_t r0;  // the workload's result
};

// Runs `code` at `code_address` as a call with up to three word arguments, its data in the
// same 8 MB of RAM from `ram_base`, until it returns. `counting`: with a block hook that only
// adds up the instructions, the least any emulator that counts them through the engine's block
// hook can pay.
BareRun run_on_bare_engine(std::span<const std::uint32_t> code, std::uint32_t ram_base, std::uint32_t code_address,
                           std::span<const std::uint8_t> data, std::uint32_t data_address, std::uint32_t a0,
                           std::uint32_t a1, std::uint32_t a2, bool counting = false);

}  // namespace bench

// The memory controller: the width and timing of each of the eight banks and the SDRAM
// controller of banks 6 and 7 (refresh, the mode register set command).
//
// A bank answers only while it is set up as the part the board has on it needs: the board
// describes its parts (attach_part, attach_sdram) and asks, before an access reaches one, why
// it cannot (refusal). An external bank needs its data width to be the part's. The SDRAM needs
// bank 6 to be SDRAM of its width and column address, the RAS-to-CAS delay, precharge and row
// cycle the part needs at the present clock, refresh on in auto-refresh mode at least as often
// as the part needs, banks 6 and 7 mapped at its size (the SDRAM's own bank address lines come
// from the top address lines of that size), and its mode register set: the controller issues
// the set command when MRSRB6 is written while bank 6 is SDRAM, and the mode must be one the
// controller reads with (burst length 1, sequential, CAS latency 2 or 3). Timings count in
// mclk cycles, so a slower clock can make a setting unfit, and a faster one a refresh count.
//
// Not checked: the external banks' access timings and bank 0's (the parts' needs are not
// known here; the reset timing is the slowest, which every part works with), the wait pins,
// and the 200 us an SDRAM needs between power-up and its first command.
#pragma once

#include "core/device.hpp"
#include "core/hook.hpp"
#include "soc/clock_power.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace emu {

// A part on an external bank, as far as the controller's settings matter to it.
struct BankPart {
    std::string_view name;  // "the seven-segment latch"
    unsigned data_bits;     // the data lines it is wired to: 8, 16 or 32
};

// The SDRAM on bank 6 and the timings it needs, in nanoseconds.
struct SdramPart {
    std::string_view name;
    unsigned data_bits;
    unsigned column_bits;        // 8, 9 or 10
    std::uint32_t bytes;         // 2, 4, 8 or 16 MB: what BANKSIZE must map
    unsigned min_ras_to_cas_ns;  // tRCD
    unsigned min_precharge_ns;   // tRP
    unsigned min_row_cycle_ns;   // tRC
    unsigned max_refresh_ns;     // a row at least this often (the rows in the retention time)
};

class MemoryController final : public Device {
public:
    static constexpr unsigned kBanks = 8, kSdramBank = 6;

    MemoryController(ClockPower& clock, Diagnostics& diagnostics);

    void attach_part(unsigned bank, const BankPart& part);
    void attach_sdram(const SdramPart& part);

    // Why the part on `bank` cannot be reached with the settings as they are: empty while it
    // can (and for a bank the board has nothing checked on).
    const std::string& refusal(unsigned bank) const { return refusals_[bank]; }
    bool sdram_ready() const { return refusals_[kSdramBank].empty(); }

    // mclk has changed: timings in cycles are worth other nanoseconds.
    void clock_changed() { update(); }

    // The SDRAM became usable, stopped being so, or is refused for other reasons now: `why` is
    // its refusal as the settings stand, which an access refused meanwhile names.
    Hook<void(bool ready, const std::string& why)> sdram_changed{"the SDRAM's readiness"};

protected:
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    // The parts wired to the banks are the board's; the state is what the writes made of them.
    void model_state(StateArchive& archive) override;
    void check_loaded(StateArchive& archive) const override;

private:
    void update();
    std::string bank_refusal(unsigned bank) const;
    std::string sdram_refusal() const;

    ClockPower& clock_;
    std::array<BankPart, kBanks> parts_{};
    SdramPart sdram_{};
    bool has_sdram_ = false;
    // The mode the SDRAM holds: set by the last MRSRB6 write with bank 6 as SDRAM.
    bool mode_set_ = false;
    std::array<std::string, kBanks> refusals_;
};

}  // namespace emu

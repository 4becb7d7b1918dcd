#include "clock_power.hpp"

namespace emu {
namespace {

constexpr Field kPllconFields[] = {
    {"SDIV", 0, 2, "s: the output divided by 2^s"},
    {"PDIV", 4, 6, "p = PDIV + 2: the input divider"},
    {"MDIV", 12, 8, "m = MDIV + 8: the feedback divider"},
};
// Bits 3..14 gate the blocks' clocks, numbered as the firmware's power_on device numbers.
constexpr Field kClkconFields[] = {
    {"STOP", 0, 1},  {"SL_IDLE", 1, 1}, {"IDLE", 2, 1, "the processor sleeps until an interrupt"},
    {"TIMER", 3, 1}, {"ZDMA", 4, 1},    {"SIO", 5, 1},   {"LCD", 6, 1},  {"BDMA", 7, 1}, {"UART0", 8, 1},
    {"UART1", 9, 1}, {"GPIO", 10, 1},   {"RTC", 11, 1},  {"ADC", 12, 1}, {"IIC", 13, 1}, {"IIS", 14, 1},
};
constexpr Field kClkslowFields[] = {
    {"SLOW_VAL", 0, 4, "slow clock = Fin / (2 x SLOW_VAL), Fin for 0"},
    {"SLOW_BIT", 4, 1, "slow mode"},
    {"PLL_OFF", 5, 1},
};
constexpr Field kLocktimeFields[] = {{"LTIME", 0, 12, "PLL lock time in input-clock cycles"}};

constexpr Register kRegisters[] = {
    {.name = "PLLCON", .offset = 0x0, .description = "PLL configuration", .reset = 0x38080, .writable = 0xFF3F3,
     .fields = kPllconFields},
    {.name = "CLKCON", .offset = 0x4, .description = "Clock generator control", .reset = 0x7FF8, .writable = 0x7FFF,
     .fields = kClkconFields},
    {.name = "CLKSLOW", .offset = 0x8, .description = "Slow clock control", .reset = 0x9, .writable = 0x3F,
     .fields = kClkslowFields},
    {.name = "LOCKTIME", .offset = 0xC, .description = "PLL lock time count", .reset = 0xFFF, .writable = 0xFFF,
     .fields = kLocktimeFields},
};
constexpr unsigned PLLCON = register_index(kRegisters, "PLLCON"), CLKCON = register_index(kRegisters, "CLKCON"),
                   CLKSLOW = register_index(kRegisters, "CLKSLOW");
constexpr std::uint32_t kIdle = 1u << 2, kSlowMode = 1u << 4, kPllOff = 1u << 5;
constexpr std::uint32_t kGates = 0x7FF8;  // bits 3..14

}  // namespace

ClockPower::ClockPower(Diagnostics& diagnostics) : Device("clock and power", "CLKPWR", kRegisters, diagnostics) {}

std::uint32_t ClockPower::clkcon() const { return value(CLKCON); }
bool ClockPower::idle() const { return clkcon() & kIdle; }
void ClockPower::wake() { set_value(CLKCON, clkcon() & ~kIdle); }

std::string ClockPower::gate_name(unsigned bit) {
    for (const Field& f : kClkconFields)
        if (f.lsb == bit) return "the " + std::string(f.name) + " clock (CLKCON bit " + std::to_string(bit) + ")";
    return "CLKCON bit " + std::to_string(bit);
}

void ClockPower::write_register(unsigned index, unsigned, std::uint32_t value) {
    if (index == PLLCON) pll_selected_ = true;
    if (index == CLKCON && (value & kIdle)) idle_entered();
    if (index == CLKCON && (value & kGates) != (gates_ & kGates)) {
        gates_ = value;
        gates_changed(value);
    }
    recompute();
}

void ClockPower::recompute() {
    const std::uint64_t hz = mclk_of_registers();
    if (hz != mclk_) {
        mclk_ = hz;
        mclk_changed(hz);
    }
}

std::uint64_t ClockPower::mclk_of_registers() const {
    std::uint64_t hz = kCrystalHz;
    const std::uint32_t pllcon = value(PLLCON), clkslow = value(CLKSLOW);
    if (pll_selected_ && !(clkslow & kPllOff)) {
        // Fpllo = (m x Fin) / (p x 2^s), m = MDIV + 8, p = PDIV + 2, s = SDIV
        std::uint64_t m = ((pllcon >> 12) & 0xFF) + 8, p = ((pllcon >> 4) & 0x3F) + 2, s = pllcon & 3;
        hz = m * kCrystalHz / (p << s);
    }
    if (clkslow & kSlowMode) {  // slow mode: Fin / (2 x SLOW_VAL), or Fin for SLOW_VAL 0
        std::uint64_t slow = clkslow & 0xF;
        hz = slow ? kCrystalHz / (2 * slow) : kCrystalHz;
    }
    return hz;
}

void ClockPower::model_state(StateArchive& archive) {
    archive(pll_selected_, gates_, mclk_);
    archive.check(mclk_ == mclk_of_registers(), "a clock of " + std::to_string(mclk_) + " Hz that PLLCON and CLKSLOW do not give");
    archive.check((gates_ & ~0x7FFFu) == 0, "gates no CLKCON bit has");
}

}  // namespace emu

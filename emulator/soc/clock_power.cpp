#include "clock_power.hpp"

namespace emu {
namespace {

// clang-format off
constexpr Field kPllconFields[] = {
    {"SDIV", 0, 2, "s: the output divided by 2^s"},
    {"PDIV", 4, 6, "p = PDIV + 2: the input divider"},
    {"MDIV", 12, 8, "m = MDIV + 8: the feedback divider"},
};
// clang-format on
// Bits 3..14 gate the blocks' clocks, numbered as the firmware's power_on device numbers.
// clang-format off
constexpr Field kClkconFields[] = {
    {"STOP", 0, 1},  {"SL_IDLE", 1, 1}, {"IDLE", 2, 1, "the processor sleeps until an interrupt"},
    {"TIMER", 3, 1}, {"ZDMA", 4, 1},    {"SIO", 5, 1},   {"LCD", 6, 1},  {"BDMA", 7, 1}, {"UART0", 8, 1},
    {"UART1", 9, 1}, {"GPIO", 10, 1},   {"RTC", 11, 1},  {"ADC", 12, 1}, {"IIC", 13, 1}, {"IIS", 14, 1},
};
// clang-format on
// clang-format off
constexpr Field kClkslowFields[] = {
    {"SLOW_VAL", 0, 4, "slow clock = Fin / (2 x SLOW_VAL), Fin for 0"},
    {"SLOW_BIT", 4, 1, "slow mode"},
    {"PLL_OFF", 5, 1},
};
// clang-format on
constexpr Field kLocktimeFields[] = {{"LTIME", 0, 12, "PLL lock time in input-clock cycles"}};

// clang-format off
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
// clang-format on
constexpr unsigned PLLCON = register_index(kRegisters, "PLLCON"), CLKCON = register_index(kRegisters, "CLKCON"),
                   CLKSLOW = register_index(kRegisters, "CLKSLOW");
constexpr Field kSdiv = field(kPllconFields, "SDIV"), kPdiv = field(kPllconFields, "PDIV"),
                kMdiv = field(kPllconFields, "MDIV");
constexpr Field kIdle = field(kClkconFields, "IDLE");
constexpr std::uint32_t kGates = fields_mask(kClkconFields, "TIMER", "IIS");
constexpr Field kSlowVal = field(kClkslowFields, "SLOW_VAL"), kSlowMode = field(kClkslowFields, "SLOW_BIT"),
                kPllOff = field(kClkslowFields, "PLL_OFF");

}  // namespace

ClockPower::ClockPower(Diagnostics& diagnostics) : Device("clock and power", "CLKPWR", kRegisters, diagnostics) {}

std::uint32_t ClockPower::clkcon() const { return value(CLKCON); }
bool ClockPower::idle() const { return kIdle.is_set(clkcon()); }
void ClockPower::wake() { set_value(CLKCON, kIdle.set(clkcon(), 0)); }

std::string ClockPower::gate_name(unsigned bit) {
    for (const Field& f : kClkconFields)
        if (f.lsb == bit) return "the " + std::string(f.name) + " clock (CLKCON bit " + std::to_string(bit) + ")";
    return "CLKCON bit " + std::to_string(bit);
}

void ClockPower::write_register(unsigned index, unsigned, std::uint32_t value) {
    if (index == PLLCON) pll_selected_ = true;
    if (index == CLKCON && kIdle.is_set(value)) idle_entered();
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
    if (pll_selected_ && !kPllOff.is_set(clkslow)) {
        // Fpllo = (m x Fin) / (p x 2^s), m = MDIV + 8, p = PDIV + 2, s = SDIV
        std::uint64_t m = kMdiv.get(pllcon) + 8, p = kPdiv.get(pllcon) + 2, s = kSdiv.get(pllcon);
        hz = m * kCrystalHz / (p << s);
    }
    if (kSlowMode.is_set(clkslow)) {  // slow mode: Fin / (2 x SLOW_VAL), or Fin for SLOW_VAL 0
        std::uint64_t slow = kSlowVal.get(clkslow);
        hz = slow ? kCrystalHz / (2 * slow) : kCrystalHz;
    }
    return hz;
}

void ClockPower::model_state(StateArchive& archive) {
    archive(pll_selected_, gates_, mclk_);
    archive.check(mclk_ == mclk_of_registers(),
                  "a clock of " + std::to_string(mclk_) + " Hz that PLLCON and CLKSLOW do not give");
    archive.check((gates_ & ~0x7FFFu) == 0, "gates no CLKCON bit has");
}

}  // namespace emu

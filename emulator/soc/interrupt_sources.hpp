// The interrupt controller's sources by the firmware's names: source n is bit n of INTPND,
// INTMSK, INTMOD, I_ISPR and I_ISPC (BIT_TIMER0 is source 13). The board's wiring connects each
// block's request line to its source.
#pragma once

#include "firmware_map.hpp"

#include <bit>
#include <cstdint>

namespace emu::source {

constexpr unsigned of(std::uint32_t bit) { return static_cast<unsigned>(std::countr_zero(bit)); }

inline constexpr unsigned kAdc = of(fw::BIT_ADC), kRtc = of(fw::BIT_RTC), kUtxd1 = of(fw::BIT_UTXD1),
                          kUtxd0 = of(fw::BIT_UTXD0), kSio = of(fw::BIT_SIO), kIic = of(fw::BIT_IIC),
                          kUrxd1 = of(fw::BIT_URXD1), kUrxd0 = of(fw::BIT_URXD0), kUerr01 = of(fw::BIT_UERR01),
                          kWdt = of(fw::BIT_WDT), kBdma1 = of(fw::BIT_BDMA1), kBdma0 = of(fw::BIT_BDMA0),
                          kZdma1 = of(fw::BIT_ZDMA1), kZdma0 = of(fw::BIT_ZDMA0), kTick = of(fw::BIT_TICK),
                          kEint4567 = of(fw::BIT_EINT4567), kEint3 = of(fw::BIT_EINT3), kEint2 = of(fw::BIT_EINT2),
                          kEint1 = of(fw::BIT_EINT1), kEint0 = of(fw::BIT_EINT0);
// Timer n's source, n = 0..5.
inline constexpr unsigned kTimer[6] = {of(fw::BIT_TIMER0), of(fw::BIT_TIMER1), of(fw::BIT_TIMER2),
                                       of(fw::BIT_TIMER3), of(fw::BIT_TIMER4), of(fw::BIT_TIMER5)};
// The sources the controller has; BIT_GLOBAL is the mask's bit above them.
inline constexpr unsigned kCount = of(fw::BIT_GLOBAL);

// Where the controller's vectored mode sends the processor for each source: it answers the
// fetch at the IRQ vector 0x18 with a branch to this address in ROM. The layout is the
// manual's as we read it, one group of words per priority master (the external interrupts and
// the tick from 0x20, the DMAs, watchdog and UART errors from 0x40, the timers from 0x60, the
// UARTs' data, IIC and SIO from 0x80, then the RTC at 0xA0 and the ADC at 0xC0); public
// sources do not settle it for certain. Our boot program does not depend on it: every word
// from 0x20 to 0xFC goes to one dispatcher, which asks I_ISPR which source is in service.
constexpr std::uint32_t vector_address(unsigned source) {
    constexpr std::uint32_t kVectors[kCount] = {
        0xC0, 0xA0, 0x94, 0x90, 0x8C, 0x88, 0x84, 0x80,  // ADC RTC UTXD1 UTXD0 SIO IIC URXD1 URXD0
        0x74, 0x70, 0x6C, 0x68, 0x64, 0x60,              // TIMER5 .. TIMER0
        0x54, 0x50, 0x4C, 0x48, 0x44, 0x40,              // UERR01 WDT BDMA1 BDMA0 ZDMA1 ZDMA0
        0x34, 0x30, 0x2C, 0x28, 0x24, 0x20,              // TICK EINT4567 EINT3 EINT2 EINT1 EINT0
    };
    return kVectors[source];
}
static_assert(vector_address(kEint0) == 0x20 && vector_address(kTick) == 0x34 && vector_address(kTimer[0]) == 0x60 &&
              vector_address(kAdc) == 0xC0);

}  // namespace emu::source

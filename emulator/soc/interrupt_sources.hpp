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

}  // namespace emu::source

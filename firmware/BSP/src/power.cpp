// Clock gating of the on-chip peripherals. Most blocks reach the processor through the bridge,
// so switching one on also needs the bridge-DMA clock (bit 7) and usually the GPIO clock (bit 10).
#include "power.h"
#include "s3c44b0x.h"

namespace {

constexpr uint32 BRIDGE = 1u << BDMA;
constexpr uint32 PORTS = 1u << GPIO;
// Devices whose clocks need the bridge: all but the general DMA and the bridge DMA itself.
constexpr uint32 NEEDS_BRIDGE = (1u << TIMER) | (1u << SIO) | (1u << LCD) | (1u << UART0) | (1u << UART1) |
                                (1u << GPIO) | (1u << RTC) | (1u << ADC) | (1u << IIC) | (1u << IIS);
static_assert(NEEDS_BRIDGE == 0x7F68);

constexpr uint32 companions(uint8 device) {
    switch (device) {
        case ZDMA:
        case BDMA: return 0;
        case GPIO:
        case RTC: return BRIDGE;
        default: return BRIDGE | PORTS;
    }
}

}  // namespace

extern "C" void power_on(uint8 device) {
    if (device < TIMER || device > IIS) return;
    CLKCON = CLKCON | (1u << device) | companions(device);
}

extern "C" void power_off(uint8 device) {
    if (device < TIMER || device > IIS) return;
    CLKCON = CLKCON & ~(1u << device);
    if ((NEEDS_BRIDGE & (1u << device)) && !(CLKCON & NEEDS_BRIDGE)) CLKCON = CLKCON & ~BRIDGE;
}

extern "C" uint8 power_status(uint8 device) {
    if (device > 31) return 0;
    return (CLKCON >> device) & 1u;
}

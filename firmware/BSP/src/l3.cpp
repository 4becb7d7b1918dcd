// The three-wire L3 bus to the codec, driven by hand: the processor has no L3 controller.
// L3MODE is PB4, L3CLOCK PB5, L3DATA PA9. Port B also carries the two LEDs, and every write
// here replaces the whole PDATB, so the LED bits come from the LED driver's record.
#include "l3.h"
#include "leds.h"
#include "s3c44b0x.h"

namespace {

constexpr uint32 L3MODE = 1u << 4;
constexpr uint32 L3CLOCK = 1u << 5;
constexpr uint32 L3DATA_PIN = 9;

// The codec's L3 timing minimums, taken conservatively: L3CLOCK high and low at least 500 ns
// each (a typical L3 part allows a 500 ns period, and this codec caps L3CLOCK at 64 fs, 1 MHz
// at 15,625 Hz), L3DATA and L3MODE set-up and hold at least 190 ns. Every one of them is
// covered by one wait: each half-period, each data set-up, the mode set-up before the first
// bit and the mode hold after the last bit are each a SHORT_DELAY.
constexpr uint32 L3_MIN_WAIT_NS = 500;

// The wait is a counted loop, not calibrated against mclk. It must hold at the fastest the
// core could run it: 64 MHz and one cycle per instruction, with at least 4 instructions per
// round (load, add, store, compare-and-branch on the volatile counter).
constexpr uint32 FASTEST_MCLK_HZ = 64000000;
constexpr uint32 MIN_CYCLES_PER_ROUND = 4;
constexpr uint32 MIN_WAIT_CYCLES = (L3_MIN_WAIT_NS * (FASTEST_MCLK_HZ / 1000000) + 999) / 1000;
constexpr int8 DELAY_ROUNDS = static_cast<int8>((MIN_WAIT_CYCLES + MIN_CYCLES_PER_ROUND - 1) / MIN_CYCLES_PER_ROUND);
static_assert(DELAY_ROUNDS == 8, "500 ns at 64 MHz is 32 cycles: 8 rounds of at least 4");
// At the emulated board's default of 4 cycles per instruction a round takes at least 1 us.

inline void SHORT_DELAY(void) {
    volatile int8 i = 0;
    while (i < DELAY_ROUNDS) i = static_cast<int8>(i + 1);
}

// A set bit keeps an LED dark; the record is the truth for the pins.
inline uint32 led_bits(void) {
    uint32 bits = 0;
    if (led_status(RIGHT_LED) == 0) bits |= 1u << 10;
    if (led_status(LEFT_LED) == 0) bits |= 1u << 9;
    return bits;
}

}  // namespace

extern "C" void L3_init(void) {
    uint32 leds = led_bits();
    CLKCON = CLKCON | 0x480;  // GPIO and bridge clocks: the ports sit behind the bridge
    PCONA = PCONA & ~(1u << L3DATA_PIN);
    PCONB = PCONB & ~(L3MODE | L3CLOCK);
    PDATB = leds | L3MODE | L3CLOCK;  // idle: both lines high
}

extern "C" void L3_putByte(uint8 byte, uint8 mode) {
    uint32 leds = led_bits();
    uint32 m = mode == L3_ADDR_MODE ? 0 : L3MODE;
    PDATB = leds | L3CLOCK | m;
    SHORT_DELAY();  // L3MODE set-up before the first falling edge
    for (uint32 i = 0; i < 8; ++i) {
        PDATB = leds | m;
        // Bits 0 to 8 of port A written 0: PA0 and PA8 are outputs nothing else uses.
        PDATA = static_cast<uint32>((byte >> i) & 1u) << L3DATA_PIN;
        SHORT_DELAY();               // clock low time and data set-up
        PDATB = leds | L3CLOCK | m;  // the codec takes the bit on this rising edge
        SHORT_DELAY();               // clock high time and data hold
    }
    PDATB = leds | L3MODE | L3CLOCK;
}

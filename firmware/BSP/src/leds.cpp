// The two user LEDs on PB9 and PB10, lit by a low level. `state` is the record every other
// writer of PDATB (the L3 bus) takes the LED bits from, so it is updated before the pins.
#include "leds.h"
#include "power.h"
#include "s3c44b0x.h"

static uint8 state = 0;

extern "C" void leds_init(void) {
    power_on(GPIO);
    PCONB = PCONB & ~0x600u;
    led_off(RIGHT_LED);
    led_off(LEFT_LED);
}

extern "C" void led_on(uint8 led) {
    state |= led;
    PDATB = PDATB & ~(static_cast<uint32>(led) << 9);
}

extern "C" void led_off(uint8 led) {
    state &= static_cast<uint8>(~led);
    PDATB = PDATB | (static_cast<uint32>(led) << 9);
}

extern "C" void led_toggle(uint8 led) {
    state ^= led;
    PDATB = PDATB ^ (static_cast<uint32>(led) << 9);
}

extern "C" uint8 led_status(uint8 led) { return (state & led) >> (led == RIGHT_LED ? 1 : 0); }

// The two user LEDs on PB9 (left) and PB10 (right), lit by a low level.
#ifndef LEDS_H
#define LEDS_H

#include "common_types.h"

#define LEFT_LED  1
#define RIGHT_LED 2

extern "C" {
void leds_init(void);
void led_on(uint8 led);
void led_off(uint8 led);
void led_toggle(uint8 led);
uint8 led_status(uint8 led);
}

#endif

// Software delays calibrated against timer 3, the timer-3 stopwatch and timeout, timer-0 interrupts.
#ifndef TIMERS_H
#define TIMERS_H

#include "common_types.h"

#define TIMER_ONE_SHOT 0
#define TIMER_INTERVAL 1

extern "C" {
void timers_init(void);
void sw_delay_ms(uint16 n);
void sw_delay_s(uint16 n);
void timer3_delay_ms(uint16 n);
void timer3_delay_s(uint16 n);
void timer3_start(void);
uint16 timer3_stop(void);
void timer3_start_timeout(uint16 n);
uint16 timer3_timeout(void);
void timer0_open_tick(void (*isr)(void), uint16 tps);
void timer0_open_ms(void (*isr)(void), uint16 ms, uint8 mode);
void timer0_close(void);
}

#endif

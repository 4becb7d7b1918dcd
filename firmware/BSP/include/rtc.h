// Real-time clock: BCD date and time registers and the periodic tick interrupt.
#ifndef RTC_H
#define RTC_H

#include "common_types.h"

#define RTC_OK      0x0
#define RTC_FAILURE 0x1

typedef struct {
    uint8 sec;
    uint8 min;
    uint8 hour;
    uint8 mday;
    uint8 wday;
    uint8 mon;
    uint8 year;
} rtc_time_t;

extern "C" {
void rtc_init(void);
void rtc_puttime(rtc_time_t *rtc_time);
void rtc_gettime(rtc_time_t *rtc_time);
void rtc_open(void (*isr)(void), uint8 tick_count);
void rtc_close(void);
}

#endif

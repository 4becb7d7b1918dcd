// The real-time clock: date and time as BCD counters behind the access-enable bit of RTCCON,
// and the periodic tick interrupt. The clock runs on its battery across restarts, so nothing
// here resets it except rtc_init, which the kiosk never calls.
#include "rtc.h"
#include "power.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "system.h"

namespace {

// 1 January 2013, 00:00:00, a Tuesday (Sunday counts as 1); already BCD.
constexpr uint32 INITYEAR = 0x13;
constexpr uint32 INITMON = 0x01;
constexpr uint32 INITDAY = 0x01;
constexpr uint32 INITDATE = 0x03;
constexpr uint32 INITHOUR = 0x00;
constexpr uint32 INITMIN = 0x00;
constexpr uint32 INITSEC = 0x00;

constexpr uint32 RTCCON_ACCESS = 0x1;
constexpr uint32 TICNT_ENABLE = 0x80;

constexpr uint32 to_bcd(uint8 v) { return (v / 10u) * 16u + v % 10u; }
constexpr uint8 from_bcd(uint32 r) { return static_cast<uint8>(((r >> 4) % 256u) * 10u + (r & 0x0Fu)); }
static_assert(to_bcd(59) == 0x59 && to_bcd(123) == 0xC3 && from_bcd(0x59) == 59 && from_bcd(0x5A) == 60);

// The tick handler reads the clock with the same access-enable bit and clears it when it is
// done: run in the middle of an access, it would cut the rest of that access off the clock.
// So the tick waits, masked, for the few register accesses of a reading or a setting; it is
// served as soon as it is unmasked. Returns whether the tick was unmasked before.
uint32 hold_tick(void) {
    const uint32 was_unmasked = ~INTMSK & BIT_TICK;
    INTMSK = INTMSK | BIT_TICK;
    return was_unmasked;
}

void release_tick(uint32 was_unmasked) {
    if (was_unmasked) INTMSK = INTMSK & ~BIT_TICK;
}

void read_counters(rtc_time_t *t) {
    t->year = from_bcd(BCDYEAR);
    t->mon = from_bcd(BCDMON);
    t->mday = from_bcd(BCDDAY);
    t->wday = from_bcd(BCDDATE);
    t->hour = from_bcd(BCDHOUR);
    t->min = from_bcd(BCDMIN);
    t->sec = from_bcd(BCDSEC);
}

}  // namespace

extern "C" void rtc_init(void) {
    power_on(RTC);
    TICNT = 0;
    RTCALM = 0;
    RTCRST = 0;
    RTCCON = RTCCON_ACCESS;  // normal clock and counters, access enabled
    BCDYEAR = INITYEAR;
    BCDMON = INITMON;
    BCDDAY = INITDAY;
    BCDDATE = INITDATE;
    BCDHOUR = INITHOUR;
    BCDMIN = INITMIN;
    BCDSEC = INITSEC;
    ALMYEAR = 0;
    ALMMON = 0;
    ALMDAY = 0;
    ALMHOUR = 0;
    ALMMIN = 0;
    ALMSEC = 0;
    RTCCON = RTCCON & ~RTCCON_ACCESS;
}

extern "C" void rtc_puttime(rtc_time_t *rtc_time) {
    const uint32 tick = hold_tick();
    RTCCON = RTCCON | RTCCON_ACCESS;
    BCDYEAR = to_bcd(rtc_time->year);
    BCDMON = to_bcd(rtc_time->mon);
    BCDDAY = to_bcd(rtc_time->mday);
    BCDDATE = to_bcd(rtc_time->wday);
    BCDHOUR = to_bcd(rtc_time->hour);
    BCDMIN = to_bcd(rtc_time->min);
    BCDSEC = to_bcd(rtc_time->sec);
    RTCCON = RTCCON & ~RTCCON_ACCESS;
    release_tick(tick);
}

// The counters are not latched: a carry between reading the year and reading the seconds
// gives a mix of two times. Seconds that read 0 mean a carry may have happened during the
// reading, and a second reading a moment later is consistent.
extern "C" void rtc_gettime(rtc_time_t *rtc_time) {
    const uint32 tick = hold_tick();
    RTCCON = RTCCON | RTCCON_ACCESS;
    read_counters(rtc_time);
    if (rtc_time->sec == 0) read_counters(rtc_time);
    RTCCON = RTCCON & ~RTCCON_ACCESS;
    release_tick(tick);
}

// Without a handler there is nothing to call at a tick: the tick stays off.
extern "C" void rtc_open(void (*isr)(void), uint8 tick_count) {
    if (isr == nullptr) {
        rtc_close();
        return;
    }
    pISR_TICK = isr;
    I_ISPC = BIT_TICK;  // a tick pending from before is dropped
    INTMSK = INTMSK & ~(BIT_GLOBAL | BIT_TICK);
    TICNT = (tick_count & 0x7Fu) | TICNT_ENABLE;  // period (tick_count + 1) / 128 s
}

extern "C" void rtc_close(void) {
    TICNT = 0;
    INTMSK = INTMSK | BIT_TICK;
    pISR_TICK = isr_TICK_dummy;
}

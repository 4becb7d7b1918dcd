// Real-time clock: BCD date and time counters, the access-enable bit, alarm and round reset,
// and the periodic tick interrupt, in virtual time. Battery-backed: what the battery keeps can be
// taken out and put back (front/host/rtc_battery keeps it in a file between runs).
//
// The counters carry once a second of virtual time, from the seconds up through the years:
// 28, 29, 30 or 31 days from the month and the two-digit year, every year divisible by 4 a
// leap year (year "00" is 2000). A counter holding no valid BCD counts on digit by digit and
// wraps at its last valid value. They are worked out from virtual time when read; events run
// only for the tick and, while enabled, the alarm.
//
// RTCCON bit 0 gates the counters BCDSEC..BCDYEAR: a write while it is clear does not reach
// the clock, and a read returns 0 (a firmware that reads with the bit clear sees a clock at
// zero, not a plausible time). Each is reported once. TICNT, RTCALM, the alarm registers and
// RTCRST answer whatever the bit. RTCCON bit 3 holds the seconds divider in reset: the clock
// stands still until it is cleared and counts a full second from then.
//
// The tick: TICNT bit 7 enables it, bits 6..0 hold n; the tick counter runs on the 128 Hz
// clock of the divider and raises TICK (source 20) every (n + 1)/128 s, the first time at the
// (n + 1)th 128 Hz edge after the write. The alarm (RTCALM bit 6, field enables in bits 5..0:
// year, month, day, hour, minute, second) raises RTC (source 1) when the enabled fields all
// match at a carry. RTCRST with bit 3 set rounds the time once, when written: the seconds go to
// 0, and the minute carries if they were at or above the boundary of bits 2..0 (3: 30 s, 4: 40
// s, 5: 50 s). The alarm and round-reset bit layouts follow the sibling Samsung parts.
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/hook.hpp"
#include "core/scheduler.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace emu {

// The seven counters as their registers hold them, in BCD: the day of the month is BCDDAY, the
// day of the week (Sunday 1 .. Saturday 7) BCDDATE, the year the two digits within 2000..2099.
struct RtcCounters {
    std::uint8_t year = 0x00, mon = 0x01, mday = 0x01, wday = 0x07, hour = 0x00, min = 0x00, sec = 0x00;
    bool operator==(const RtcCounters&) const = default;
    template <class Archive>
    void state(Archive& a) {
        a(year, mon, mday, wday, hour, min, sec);
    }
};

// The counters for a date and time (the year within its century), with its day of the week.
RtcCounters rtc_counters_of(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                            unsigned second);
// 28, 29, 30 or 31 as the clock counts them: every year divisible by 4 is a leap year.
unsigned rtc_days_in_month(unsigned year, unsigned month);
// "YYYY-MM-DDTHH:MM:SS"; a digit that is no BCD digit shows as a hex letter ("20C3-...").
std::string format_rtc_date_time(const RtcCounters& counters);
// The counters after `seconds` more carries.
RtcCounters advance_rtc(RtcCounters counters, std::uint64_t seconds);

// What the battery keeps: the counters, and how long their next carry is still to come (none
// while the divider is held in reset).
struct RtcKeptState {
    RtcCounters counters;
    std::optional<Time> next_carry_in;
};

class RealTimeClock final : public Device {
public:
    static constexpr Time kTickEdge = kTicksPerSecond / 128;

    RealTimeClock(Scheduler& scheduler, Diagnostics& diagnostics);

    // The alarm matched, and the tick: the clock's two interrupt requests.
    Hook<void()> alarm{"the real-time clock's alarm request"};
    Hook<void()> tick{"the real-time clock's tick request"};

    // The counters now, carried up to the present virtual time.
    RtcCounters counters() const;
    // Sets the clock from outside the board (the battery, --rtc, a script, a test); the divider
    // goes on.
    void set_counters(const RtcCounters& counters);
    // Moves the divider so that the next carry of the seconds comes at `when` (> now): a test
    // places a carry on a chosen instruction.
    void set_next_carry(Time when);
    // Each setting from outside, as it is made: for a recorder of the run's inputs.
    Signal<> set_from_outside;
    Time next_carry() const { return next_carry_; }

    // The date and time as YYYY-MM-DDTHH:MM:SS (years 2000..2099).
    std::string date_time() const { return format_rtc_date_time(counters()); }

    // What the battery keeps of the clock as it stands now. A setting cut short (some counters
    // written since the access was enabled, not all seven, and the access still enabled) is not
    // kept half-written: the counters as they stood when the access was enabled, carried to now,
    // are kept instead.
    RtcKeptState kept_state() const;
    // Puts a kept state back, `seconds_away` later, its next carry as far off as it was (at most
    // a second, more than 0).
    void restore(const RtcKeptState& state, std::uint64_t seconds_away);

protected:
    std::uint32_t read_register(unsigned index, unsigned element, bool effects) override;
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;
    // The counters change at the next carry; every other register only when written.
    std::uint32_t read_live(unsigned index, unsigned element, Time& holds_until) override;

private:
    bool access_enabled() const;
    bool divider_held() const;
    bool alarm_enabled() const;
    RtcCounters carried(const RtcCounters& from, Time next_carry) const;
    void catch_up();
    void check_alarm();
    void schedule_alarm();
    void carry_due();
    void tick_due();
    void start_tick();
    void schedule_tick();
    void round_reset();
    std::uint32_t read_counter(unsigned counter, bool effects);
    void write_counter(unsigned counter, std::uint32_t value);

    Scheduler& scheduler_;
    Diagnostics& diagnostics_;
    Event tick_;
    Event alarm_;
    RtcCounters counters_;  // as they stood at the last carry before next_carry_
    Time next_carry_ = kTicksPerSecond;
    std::uint32_t rtccon_ = 0, rtcalm_ = 0, rtcrst_ = 0, ticnt_ = 0;
    Time tick_at_ = 0;
    // The setting under way: the counters when the access was enabled, and the counters
    // written since (bit n for the nth counter from BCDSEC).
    RtcCounters setting_base_;
    Time setting_base_carry_ = 0;
    std::uint8_t written_ = 0;
    bool warned_read_ = false, warned_write_ = false, warned_test_mode_ = false;
};

}  // namespace emu

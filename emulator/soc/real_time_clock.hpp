// Real-time clock: BCD date and time counters, the access-enable bit, alarm and round reset,
// and the periodic tick interrupt, in virtual time; battery-backed through a state file.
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
#include "core/scheduler.hpp"
#include "soc/interrupt_controller.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace emu {

// The seven counters as their registers hold them, in BCD: the day of the month is BCDDAY, the
// day of the week (Sunday 1 .. Saturday 7) BCDDATE, the year the two digits within 2000..2099.
struct RtcCounters {
    std::uint8_t year = 0x00, mon = 0x01, mday = 0x01, wday = 0x07, hour = 0x00, min = 0x00, sec = 0x00;
    bool operator==(const RtcCounters&) const = default;
};

// "YYYY-MM-DDTHH:MM:SS" of a real date from 2000 to 2099, with its day of the week; nullopt if
// the text is anything else.
std::optional<RtcCounters> parse_rtc_date_time(std::string_view text);
// The same form; a digit that is no BCD digit shows as a hex letter ("20C3-...").
std::string format_rtc_date_time(const RtcCounters& counters);
// The counters after `seconds` more carries.
RtcCounters advance_rtc(RtcCounters counters, std::uint64_t seconds);

class RealTimeClock : public Device {
public:
    static constexpr unsigned kAlarmSource = 1, kTickSource = 20;
    static constexpr Time kTickEdge = kTicksPerSecond / 128;

    RealTimeClock(Scheduler& scheduler, InterruptController& intc, Diagnostics& diagnostics);

    std::string_view name() const override { return "real-time clock"; }
    std::optional<std::uint32_t> read(std::uint32_t offset, unsigned size) override;
    bool write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    // The counters change at the next carry; every other register only when written.
    Time stable_until(std::uint32_t offset) const override;

    // The counters now, carried up to the present virtual time.
    RtcCounters counters() const;
    // Sets the clock from outside the board (the battery, --rtc, a test); the divider goes on.
    void set_counters(const RtcCounters& counters);
    // Moves the divider so that the next carry of the seconds comes at `when` (> now): a test
    // places a carry on a chosen instruction.
    void set_next_carry(Time when);
    Time next_carry() const { return next_carry_; }

    // The date and time as YYYY-MM-DDTHH:MM:SS (years 2000..2099).
    std::string date_time() const { return format_rtc_date_time(counters()); }

    // What the battery keeps: the counters as they stand now, and how long their next carry is
    // still to come. A setting cut short (some counters written since the access was enabled,
    // not all seven, and the access still enabled) is not kept half-written: the counters as
    // they stood when the access was enabled, carried to now, are kept instead.
    nlohmann::json battery_state() const;
    // Puts a kept state back, `seconds_away` later, its next carry as far off as it was. Throws
    // std::runtime_error saying what is wrong with `state`.
    void restore_battery_state(const nlohmann::json& state, std::uint64_t seconds_away);

private:
    bool access_enabled() const { return rtccon_ & 1u; }
    bool divider_held() const { return rtccon_ & 8u; }
    bool alarm_enabled() const { return rtcalm_ & 0x40u; }
    RtcCounters carried(const RtcCounters& from, Time next_carry) const;
    void catch_up();
    void check_alarm();
    void schedule_alarm();
    void start_tick();
    void schedule_tick();
    void round_reset();
    std::optional<std::uint32_t> read_counter(std::uint32_t offset);
    bool write_counter(std::uint32_t offset, std::uint32_t value);

    Scheduler& scheduler_;
    InterruptController& intc_;
    Diagnostics& diagnostics_;
    Event tick_;
    Event alarm_;
    RtcCounters counters_;            // as they stood at the last carry before next_carry_
    Time next_carry_ = kTicksPerSecond;
    std::uint32_t rtccon_ = 0, rtcalm_ = 0, rtcrst_ = 0, ticnt_ = 0;
    std::array<std::uint32_t, 6> alarm_fields_{};  // ALMSEC, ALMMIN, ALMHOUR, ALMDAY, ALMMON, ALMYEAR
    Time tick_at_ = 0;
    // The setting under way: the counters when the access was enabled, and the counters
    // written since (bit n for the register at BCDSEC + 4n).
    RtcCounters setting_base_;
    Time setting_base_carry_ = 0;
    std::uint8_t written_ = 0;
    bool warned_read_ = false, warned_write_ = false, warned_test_mode_ = false;
};

// The clock's battery: a state file that keeps the counters while the emulator is not running,
// with the host time they were saved at, so that the clock has counted on when it comes back.
class RtcBattery {
public:
    // `host_clock` false: a run that must not read the host clock (the clock was set with
    // --rtc). It saves without a host time, and a state saved so continues exactly from where
    // it stood.
    // `create_folder`: the file's folder is made if missing (the default state folder only).
    RtcBattery(RealTimeClock& rtc, std::filesystem::path file, bool host_clock, bool create_folder = false)
        : rtc_(&rtc), file_(std::move(file)), host_clock_(host_clock), create_folder_(create_folder) {}

    // The clock of a fresh board after a reset: the battery goes on with it.
    void attach(RealTimeClock& rtc) { rtc_ = &rtc; }

    const std::filesystem::path& file() const { return file_; }
    // Puts the kept date and time into the clock; false if nothing is kept yet. Throws
    // std::runtime_error, saying what to do, if the file cannot be used.
    bool restore();
    // Keeps the counters as they stand now. Throws std::runtime_error if the file cannot be
    // written. The file is replaced whole, never left half-written.
    void save() const;

private:
    RealTimeClock* rtc_;
    std::filesystem::path file_;
    bool host_clock_;
    bool create_folder_;
};

// Where the battery is kept by default: $XDG_STATE_HOME/s3cev40-emu/rtc.json, else
// ~/.local/state/s3cev40-emu/rtc.json; empty when neither can be found.
std::filesystem::path default_rtc_state_file();

// The clock before boot, from --rtc and --rtc-state (a file, "none", or empty for the default):
// set to `set_to` (the host clock is never read, and the default file is left alone so that
// such runs stay hermetic), else the date and time the battery kept plus the time since, else
// the host's local time. Returns the battery to save at the end of the run, if there is one.
std::optional<RtcBattery> power_up_rtc(RealTimeClock& rtc, const std::optional<RtcCounters>& set_to,
                                       const std::string& state_file);

}  // namespace emu

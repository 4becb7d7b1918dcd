#include "real_time_clock.hpp"

#include <cstdio>
#include <stdexcept>

namespace emu {
namespace {

constexpr Time kSecond = kTicksPerSecond;
constexpr std::uint64_t kSecondsPerDay = 86400;

// clang-format off
constexpr Field kRtcconFields[] = {
    {"RTCEN", 0, 1, "access to the counters enabled"}, {"CLKSEL", 1, 1, "test: the divider's clock"},
    {"CNTSEL", 2, 1, "test: the counters' carries"}, {"CLKRST", 3, 1, "the seconds divider held in reset"},
};
// clang-format on
// clang-format off
constexpr Field kRtcalmFields[] = {
    {"SECEN", 0, 1}, {"MINEN", 1, 1}, {"HOUREN", 2, 1}, {"DAYEN", 3, 1}, {"MONEN", 4, 1}, {"YEAREN", 5, 1},
    {"ALMEN", 6, 1, "the alarm enabled"},
};
// clang-format on
// clang-format off
constexpr Field kRtcrstFields[] = {
    {"SECCR", 0, 3, "round boundary: 3 30 s, 4 40 s, 5 50 s"}, {"SRSTEN", 3, 1, "round the seconds now"},
};
// clang-format on
constexpr Field kTicntFields[] = {{"TICK_COUNT", 0, 7, "a tick every (n + 1)/128 s"}, {"TICK_INT_ENABLE", 7, 1}};
constexpr Field kTensAndUnits[] = {{"UNITS", 0, 4}, {"TENS", 4, 4}};

// The clock's registers are byte registers that also take the word accesses the firmware makes:
// the value travels in bits 7..0.
constexpr std::uint8_t kByteOrWord = kByte | kWord;
constexpr Register bcd(std::string_view name, std::uint32_t offset, std::string_view description, std::uint32_t digits,
                       Storage storage = Storage::Model, bool live = true) {
    return {.name = name,
            .offset = offset,
            .description = description,
            .writable = digits,
            .widths = kByteOrWord,
            .storage = storage,
            .live = live,
            .fields = kTensAndUnits};
}
constexpr Register alarm(std::string_view name, std::uint32_t offset, std::string_view description,
                         std::uint32_t digits) {
    return bcd(name, offset, description, digits, Storage::Table, false);
}

// Offsets from RTCCON, the block's first register.
// clang-format off
constexpr Register kRegisters[] = {
    {.name = "RTCCON", .offset = 0x00, .description = "Clock control", .writable = 0xF, .widths = kByteOrWord,
     .storage = Storage::Model, .fields = kRtcconFields},
    {.name = "RTCALM", .offset = 0x10, .description = "Alarm control", .writable = 0x7F, .widths = kByteOrWord,
     .storage = Storage::Model, .fields = kRtcalmFields},
    alarm("ALMSEC", 0x14, "Alarm seconds, BCD", 0x7F),
    alarm("ALMMIN", 0x18, "Alarm minutes, BCD", 0x7F),
    alarm("ALMHOUR", 0x1C, "Alarm hours, BCD", 0x3F),
    alarm("ALMDAY", 0x20, "Alarm day of the month, BCD", 0x3F),
    alarm("ALMMON", 0x24, "Alarm month, BCD", 0x1F),
    alarm("ALMYEAR", 0x28, "Alarm year within the century, BCD", 0xFF),
    {.name = "RTCRST", .offset = 0x2C, .description = "Round reset of the seconds", .writable = 0xF,
     .widths = kByteOrWord, .storage = Storage::Model, .fields = kRtcrstFields},
    bcd("BCDSEC", 0x30, "Seconds, BCD", 0x7F),
    bcd("BCDMIN", 0x34, "Minutes, BCD", 0x7F),
    bcd("BCDHOUR", 0x38, "Hours, BCD", 0x3F),
    bcd("BCDDAY", 0x3C, "Day of the month, BCD", 0x3F),
    bcd("BCDDATE", 0x40, "Day of the week, 1 Sunday to 7 Saturday", 0x07),
    bcd("BCDMON", 0x44, "Month, BCD", 0x1F),
    bcd("BCDYEAR", 0x48, "Year within the century, BCD", 0xFF),
    {.name = "TICNT", .offset = 0x4C, .description = "Tick time count", .writable = 0xFF, .widths = kByteOrWord,
     .storage = Storage::Model, .fields = kTicntFields},
};
// clang-format on
constexpr unsigned RTCCON = register_index(kRegisters, "RTCCON"), RTCALM = register_index(kRegisters, "RTCALM"),
                   ALMSEC = register_index(kRegisters, "ALMSEC"), RTCRST = register_index(kRegisters, "RTCRST"),
                   BCDSEC = register_index(kRegisters, "BCDSEC"), BCDYEAR = register_index(kRegisters, "BCDYEAR"),
                   TICNT = register_index(kRegisters, "TICNT");
static_assert(BCDYEAR - BCDSEC == 6 && register_index(kRegisters, "ALMYEAR") - ALMSEC == 5);

constexpr Field kAccessEnable = field(kRtcconFields, "RTCEN"), kDividerReset = field(kRtcconFields, "CLKRST");
constexpr std::uint32_t kTestModes = fields_mask(kRtcconFields, "CLKSEL", "CNTSEL");
constexpr Field kAlarmEnable = field(kRtcalmFields, "ALMEN");
constexpr Field kRoundBoundary = field(kRtcrstFields, "SECCR"), kRoundNow = field(kRtcrstFields, "SRSTEN");
constexpr Field kTickCount = field(kTicntFields, "TICK_COUNT"), kTickEnable = field(kTicntFields, "TICK_INT_ENABLE");
constexpr Field kUnits = field(kTensAndUnits, "UNITS"), kTens = field(kTensAndUnits, "TENS");

unsigned bcd_value(std::uint8_t v) { return kTens.get(v) * 10u + kUnits.get(v); }
std::uint8_t to_bcd(unsigned v) { return static_cast<std::uint8_t>(kUnits.set(kTens.set(0, v / 10), v % 10)); }

bool leap(std::uint8_t year) { return bcd_value(year) % 4 == 0; }

std::uint8_t last_day(std::uint8_t mon, std::uint8_t year) {
    switch (bcd_value(mon)) {
        case 2: return leap(year) ? 0x29 : 0x28;
        case 4:
        case 6:
        case 9:
        case 11: return 0x30;
        default: return 0x31;
    }
}

// Counts a field up by one; at or past its last value it goes back to `first` and carries.
bool count_up(std::uint8_t& field, std::uint8_t first, std::uint8_t last) {
    if (field >= last) {
        field = first;
        return true;
    }
    field = kUnits.get(field) >= 9 ? static_cast<std::uint8_t>(kTens.set(0, kTens.get(field) + 1))
                                   : static_cast<std::uint8_t>(field + 1);
    return false;
}

void next_day(RtcCounters& c) {
    count_up(c.wday, 1, 7);
    if (count_up(c.mday, 1, last_day(c.mon, c.year)) && count_up(c.mon, 1, 0x12)) count_up(c.year, 0, 0x99);
}

void next_second(RtcCounters& c) {
    if (count_up(c.sec, 0, 0x59) && count_up(c.min, 0, 0x59) && count_up(c.hour, 0, 0x23)) next_day(c);
}

bool valid_bcd(std::uint8_t v, std::uint8_t last) { return kUnits.get(v) <= 9 && v <= last; }

// A valid time of day comes back to itself after a day of carries, so a day can be counted
// as one step.
bool valid_time_of_day(const RtcCounters& c) {
    return valid_bcd(c.sec, 0x59) && valid_bcd(c.min, 0x59) && valid_bcd(c.hour, 0x23);
}

// A valid date (and day of the week) comes back to itself after the calendar's cycle.
bool valid_date(const RtcCounters& c) {
    return valid_bcd(c.year, 0x99) && valid_bcd(c.mon, 0x12) && c.mon >= 1 && c.mday >= 1 &&
           valid_bcd(c.mday, last_day(c.mon, c.year)) && c.wday >= 1 && c.wday <= 7;
}

// The counters in register order from BCDSEC: BCDDAY holds the day of the month, BCDDATE the
// day of the week.
constexpr std::uint8_t RtcCounters::*kCounters[7] = {&RtcCounters::sec,  &RtcCounters::min,  &RtcCounters::hour,
                                                     &RtcCounters::mday, &RtcCounters::wday, &RtcCounters::mon,
                                                     &RtcCounters::year};

// The counters as their registers hold them: only the bits of their digits.
RtcCounters masked(RtcCounters c) {
    for (unsigned i = 0; i < 7; ++i) c.*kCounters[i] &= static_cast<std::uint8_t>(kRegisters[BCDSEC + i].writable);
    return c;
}

// Days from 1 January 2000, a Saturday.
unsigned weekday_of(unsigned year, unsigned month, unsigned day) {
    static constexpr unsigned kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    unsigned y = year - 2000;
    unsigned days = y * 365 + (y + 3) / 4 + kDaysBefore[month - 1] + day - 1;
    if (month > 2 && y % 4 == 0) ++days;
    return (days + 6) % 7 + 1;  // Sunday 1 .. Saturday 7
}

}  // namespace

RtcCounters rtc_counters_of(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                            unsigned second) {
    RtcCounters c;
    c.year = to_bcd(year % 100);
    c.mon = to_bcd(month);
    c.mday = to_bcd(day);
    c.wday = static_cast<std::uint8_t>(weekday_of(2000 + year % 100, month, day));
    c.hour = to_bcd(hour);
    c.min = to_bcd(minute);
    c.sec = to_bcd(second);
    return c;
}

unsigned rtc_days_in_month(unsigned year, unsigned month) {
    return bcd_value(last_day(to_bcd(month), to_bcd(year % 100)));
}

std::string format_rtc_date_time(const RtcCounters& c) {
    char text[32];
    std::snprintf(text, sizeof text, "20%02X-%02X-%02XT%02X:%02X:%02X", c.year, c.mon, c.mday, c.hour, c.min, c.sec);
    return text;
}

RtcCounters advance_rtc(RtcCounters c, std::uint64_t seconds) {
    // Counters that hold no valid time or date become valid within a few carries (a field at or
    // past its last value goes back to its first): those are counted one by one, the rest in
    // whole days, then seconds. With a valid date the day of the month, the month and the
    // two-digit year come back every 100 years (36525 days: every fourth year is a leap year)
    // and the day of the week every 7 days, so days count modulo 700 years: the counters
    // then show what the chip would, its year wrapped round like the chip's.
    static constexpr std::uint64_t kDaysOfTheCycle = 36525 * 7;
    for (; seconds > 0 && !valid_time_of_day(c); --seconds) next_second(c);
    std::uint64_t days = seconds / kSecondsPerDay;
    seconds %= kSecondsPerDay;
    for (; days > 0 && !valid_date(c); --days) next_day(c);
    for (days %= kDaysOfTheCycle; days > 0; --days) next_day(c);
    for (; seconds > 0; --seconds) next_second(c);
    return c;
}

RealTimeClock::RealTimeClock(Scheduler& scheduler, Diagnostics& diagnostics)
    : Device("real-time clock", "RTC", kRegisters, diagnostics),
      scheduler_(scheduler),
      diagnostics_(diagnostics),
      tick_(scheduler),
      alarm_(scheduler) {}

bool RealTimeClock::access_enabled() const { return kAccessEnable.is_set(rtccon_); }
bool RealTimeClock::divider_held() const { return kDividerReset.is_set(rtccon_); }
bool RealTimeClock::alarm_enabled() const { return kAlarmEnable.is_set(rtcalm_); }

RtcCounters RealTimeClock::counters() const { return carried(counters_, next_carry_); }

RtcCounters RealTimeClock::carried(const RtcCounters& from, Time next_carry) const {
    Time now = scheduler_.now();
    if (divider_held() || now < next_carry) return from;
    return advance_rtc(from, (now - next_carry) / kSecond + 1);
}

void RealTimeClock::catch_up() {
    Time now = scheduler_.now();
    if (divider_held() || now < next_carry_) return;
    std::uint64_t carries = (now - next_carry_) / kSecond + 1;
    if (alarm_enabled()) {
        for (; carries > 0; --carries) {
            next_second(counters_);
            check_alarm();
        }
    } else {
        counters_ = advance_rtc(counters_, carries);
    }
    next_carry_ += ((now - next_carry_) / kSecond + 1) * kSecond;
}

void RealTimeClock::set_counters(const RtcCounters& counters) {
    catch_up();
    counters_ = masked(counters);
    set_from_outside();
}

void RealTimeClock::set_next_carry(Time when) {
    catch_up();
    next_carry_ = when;
    schedule_alarm();
    set_from_outside();
}

void RealTimeClock::check_alarm() {
    // Each enable bit compares a counter with its alarm register, from ALMSEC on.
    static constexpr struct {
        Field enable;
        std::uint8_t RtcCounters::*counter;
    } kCompares[6] = {
        {field(kRtcalmFields, "SECEN"), &RtcCounters::sec},   {field(kRtcalmFields, "MINEN"), &RtcCounters::min},
        {field(kRtcalmFields, "HOUREN"), &RtcCounters::hour}, {field(kRtcalmFields, "DAYEN"), &RtcCounters::mday},
        {field(kRtcalmFields, "MONEN"), &RtcCounters::mon},   {field(kRtcalmFields, "YEAREN"), &RtcCounters::year},
    };
    for (unsigned i = 0; i < 6; ++i)
        if (kCompares[i].enable.is_set(rtcalm_) && counters_.*kCompares[i].counter != value(ALMSEC + i)) return;
    alarm();
}

void RealTimeClock::schedule_alarm() {
    if (!alarm_enabled() || divider_held()) {
        alarm_.cancel();
        return;
    }
    alarm_.at(next_carry_, [this] { carry_due(); });
}

void RealTimeClock::carry_due() {
    catch_up();
    schedule_alarm();
}

void RealTimeClock::start_tick() {
    if (!kTickEnable.is_set(ticnt_)) {
        tick_.cancel();
        return;
    }
    // The tick counter is clocked by the divider's 128 Hz edges, which fall on the grid of the
    // seconds carry: the first tick comes at the (n + 1)th edge after the write.
    Time now = scheduler_.now();
    Time edge = now < next_carry_ ? (next_carry_ - now) % kTickEdge : kTickEdge - (now - next_carry_) % kTickEdge;
    if (edge == 0) edge = kTickEdge;
    tick_at_ = now + edge + kTickCount.get(ticnt_) * kTickEdge;
    schedule_tick();
}

void RealTimeClock::schedule_tick() {
    tick_.at(tick_at_, [this] { tick_due(); });
}

void RealTimeClock::tick_due() {
    tick();
    tick_at_ += (kTickCount.get(ticnt_) + 1) * kTickEdge;
    schedule_tick();
}

void RealTimeClock::round_reset() {
    static constexpr std::uint8_t kBoundaries[8] = {0, 0, 0, 0x30, 0x40, 0x50, 0, 0};
    std::uint8_t boundary = kBoundaries[kRoundBoundary.get(rtcrst_)];
    if (!boundary) return;
    bool carry = counters_.sec >= boundary;
    counters_.sec = 0x59;
    if (carry) next_second(counters_);
    else counters_.sec = 0;
}

std::uint32_t RealTimeClock::read_counter(unsigned counter, bool effects) {
    if (!access_enabled()) {
        if (!warned_read_ && effects) {
            warned_read_ = true;
            diagnostics_.warn(
                "the real-time clock's counters were read with RTCCON bit 0 (access enable) clear: "
                "they read 0; set the bit for the span of a reading");
        }
        return 0;
    }
    if (!effects) return counters().*kCounters[counter];  // carrying with the alarm on may raise it
    catch_up();
    return counters_.*kCounters[counter];
}

void RealTimeClock::write_counter(unsigned counter, std::uint32_t value) {
    if (!access_enabled()) {
        if (!warned_write_) {
            warned_write_ = true;
            diagnostics_.warn(
                "a write to the real-time clock's counters did not reach the clock: RTCCON bit 0 "
                "(access enable) was clear; set it for the span of a setting");
        }
        return;
    }
    catch_up();
    counters_.*kCounters[counter] = static_cast<std::uint8_t>(value);
    counters_ = masked(counters_);
    written_ |= static_cast<std::uint8_t>(1u << counter);
}

std::uint32_t RealTimeClock::read_live(unsigned index, unsigned element, Time& holds_until) {  // the counters
    const std::uint32_t value = read_register(index, element, true);
    holds_until = !access_enabled() || divider_held() ? kNever : next_carry_ > scheduler_.now() ? next_carry_ : 0;
    return value;
}

std::uint32_t RealTimeClock::read_register(unsigned index, unsigned, bool effects) {
    if (index >= BCDSEC && index <= BCDYEAR) return read_counter(index - BCDSEC, effects);
    if (index == RTCCON) return rtccon_;
    if (index == RTCALM) return rtcalm_;
    if (index == RTCRST) return rtcrst_;
    return ticnt_;
}

void RealTimeClock::write_register(unsigned index, unsigned, std::uint32_t value) {
    if (index >= BCDSEC && index <= BCDYEAR) return write_counter(index - BCDSEC, value);
    if (index == RTCCON) {
        catch_up();
        bool was_held = divider_held(), was_open = access_enabled();
        rtccon_ = value;
        if (was_held && !divider_held()) next_carry_ = scheduler_.now() + kSecond;
        if (was_open != access_enabled()) {
            setting_base_ = counters_;
            setting_base_carry_ = next_carry_;
            written_ = 0;
        }
        if ((rtccon_ & kTestModes) && !warned_test_mode_) {
            warned_test_mode_ = true;
            diagnostics_.warn(
                "the real-time clock's test modes (RTCCON clock select, counter select) are not "
                "modelled: the clock counts normally");
        }
        schedule_alarm();
    } else if (index == RTCALM) {
        catch_up();
        rtcalm_ = value;
        schedule_alarm();
    } else if (index == RTCRST) {
        catch_up();
        rtcrst_ = value;
        if (kRoundNow.is_set(rtcrst_)) round_reset();
    } else if (index == TICNT) {
        ticnt_ = value;
        start_tick();
    }
}

RtcKeptState RealTimeClock::kept_state() const {
    const bool cut_short = access_enabled() && written_ != 0 && written_ != 0x7F;
    RtcKeptState state{cut_short ? carried(setting_base_, setting_base_carry_) : counters(), std::nullopt};
    if (!divider_held()) {
        Time now = scheduler_.now(), next = next_carry_;
        if (next <= now) next += ((now - next) / kSecond + 1) * kSecond;
        state.next_carry_in = next - now;
    }
    return state;
}

void RealTimeClock::restore(const RtcKeptState& state, std::uint64_t seconds_away) {
    set_counters(advance_rtc(state.counters, seconds_away));
    if (state.next_carry_in) set_next_carry(scheduler_.now() + *state.next_carry_in);
}

void RealTimeClock::model_state(StateArchive& archive) {
    archive(counters_, next_carry_, rtccon_, rtcalm_, rtcrst_, ticnt_, tick_at_, setting_base_, setting_base_carry_,
            written_, warned_read_, warned_write_, warned_test_mode_);
    archive.check(counters_ == masked(counters_) && setting_base_ == masked(setting_base_),
                  "counters with bits the clock's registers do not have");
    archive.event(tick_, [this] { tick_due(); });
    archive.event(alarm_, [this] { carry_due(); });
}

}  // namespace emu

// The real-time clock alone: BCD carries through the calendar, the access-enable bit, the
// tick, the alarm and round reset, and the battery that keeps the clock between runs.
#include "register_access.hpp"

#include "core/scheduler.hpp"
#include "front/host/rtc_battery.hpp"
#include "soc/interrupt_controller.hpp"
#include "soc/real_time_clock.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

using namespace emu;

namespace {

// Parses a date the test itself wrote. A bad literal is recorded as a failure naming the text, and
// the caller goes on with default counters, because ASSERT_TRUE returns without a value and cannot
// be used in a function that returns one.
RtcCounters at(const char* text) {
    auto c = parse_rtc_date_time(text);
    EXPECT_TRUE(c) << text;
    return c.value_or(RtcCounters{});
}

// A clock on its own scheduler, with an interrupt controller as the only listener, so tests see
// ticks and alarms as pending bits. The scheduler and diagnostics are declared before the two
// models built on them, since members are constructed in order of declaration and destroyed in
// reverse.
class RtcTest : public ::testing::Test {
protected:
    RtcTest() {
        // Drops the printed lines only: the warnings stay countable through
        // diagnostics.warnings(), which the access-enable test relies on.
        diagnostics.sink = [](const std::string&) {};
        // The board's wiring of the clock's two interrupt requests.
        rtc.alarm.connect([this] { intc.raise(source::kRtc); });
        rtc.tick.connect([this] { intc.raise(source::kTick); });
    }
    // The scheduler takes absolute times, so a duration is added to the current one. Nothing moves
    // between calls: virtual time passes only when a test runs the scheduler.
    void run_for(Time d) { scheduler.run_until(scheduler.now() + d); }
    std::uint32_t reg(std::string_view name) { return modeltest::get(rtc, name); }
    void set(std::string_view name, std::uint32_t value) { modeltest::set(rtc, name, value); }

    Scheduler scheduler;
    Diagnostics diagnostics;
    InterruptController intc{diagnostics};
    RealTimeClock rtc{scheduler, diagnostics};
};

TEST(RtcDateTime, ParsesRealDatesWithTheirWeekdayAndNothingElse) {
    struct Case {
        const char* text;
        unsigned wday;
    };
    // The weekday is not in the text, so the parser must derive it: 2013-01-01 was a Tuesday,
    // hence 3. Formatting the result must give back the same text.
    for (Case c : {Case{"2013-01-01T00:00:00", 3}, Case{"2000-01-01T12:00:00", 7}, Case{"2024-02-29T23:59:59", 5},
                   Case{"2099-12-31T01:02:03", 5}, Case{"2014-06-15T08:30:00", 1}}) {
        auto counters = parse_rtc_date_time(c.text);
        ASSERT_TRUE(counters) << c.text;
        EXPECT_EQ(counters->wday, c.wday) << c.text << " (Sunday 1 .. Saturday 7)";
        EXPECT_EQ(format_rtc_date_time(*counters), c.text);
    }
    // Days the month lacks (2023 is no leap year), years outside 2000 to 2099 that two BCD digits
    // cannot hold, hours and minutes out of range, and text that strays from the exact layout,
    // such as a one-digit month, a space for the T or a trailing Z.
    for (const char* bad : {"2023-02-29T00:00:00", "1999-12-31T23:59:59", "2100-01-01T00:00:00", "2013-04-31T00:00:00",
                            "2013-01-01T24:00:00", "2013-1-01T00:00:00", "2013-01-01 00:00:00", "2013-01-01T00:00:00Z",
                            "2013-01-01T00:60:00", ""})
        EXPECT_FALSE(parse_rtc_date_time(bad)) << bad;
}

TEST(RtcDateTime, EveryCarryOfTheCalendar) {
    struct Case {
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"2013-06-15T09:09:09", "2013-06-15T09:09:10"},  // a BCD digit carry
        {"2013-06-15T19:59:59", "2013-06-15T20:00:00"},
        {"2013-01-31T23:59:59", "2013-02-01T00:00:00"},
        {"2013-04-30T23:59:59", "2013-05-01T00:00:00"},
        {"2013-02-28T23:59:59", "2013-03-01T00:00:00"},
        {"2012-02-28T23:59:59", "2012-02-29T00:00:00"},
        {"2000-02-28T23:59:59", "2000-02-29T00:00:00"},  // "00" is 2000, a leap year
        {"2001-02-28T23:59:59", "2001-03-01T00:00:00"},
        {"2013-12-31T23:59:59", "2014-01-01T00:00:00"},
        {"2099-12-31T23:59:59", "2000-01-01T00:00:00"},
    };
    for (const Case& c : cases) {
        RtcCounters from = at(c.from), next = advance_rtc(from, 1);
        EXPECT_EQ(format_rtc_date_time(next), c.to) << c.from;
        // The weekday is a counter of its own, stepping only when the day changes, with 7 followed
        // by 1. So 2099-12-31, a 5, is followed by a 6 on 2000-01-01, although the calendar has a
        // 7 for that date.
        EXPECT_EQ(next.wday, next.mday == from.mday ? from.wday : from.wday % 7 + 1) << c.from;
    }
    // Counters holding no valid BCD still count on: 0x5A seconds carry into the minute.
    RtcCounters odd = at("2013-06-15T10:20:00");
    odd.sec = 0x5A;
    EXPECT_EQ(format_rtc_date_time(advance_rtc(odd, 1)), "2013-06-15T10:21:00");
}

TEST(RtcDateTime, LongAdvancesAgreeWithCountingSecondBySecond) {
    // Three days, an hour and 17 seconds, 262817 in all: short enough to count singly, long enough
    // to cross several midnights. From 2012-02-27T22:59:50 it passes 29 February and ends at
    // 2012-03-02T00:00:07.
    const std::uint64_t seconds = 3 * 86400 + 3600 + 17;
    for (const char* from : {"2012-02-27T22:59:50", "2013-12-30T12:00:00", "2099-12-30T23:00:00"}) {
        RtcCounters slow = at(from);
        for (std::uint64_t i = 0; i < seconds; ++i) slow = advance_rtc(slow, 1);
        EXPECT_EQ(advance_rtc(at(from), seconds), slow) << from;
    }
    // Four years of 365 days plus one day: 2013 to 2016 hold a single leap day, so the count ends
    // exactly on a new year.
    EXPECT_EQ(format_rtc_date_time(advance_rtc(at("2013-01-01T00:00:00"), 365ull * 86400 * 4 + 86400)),
              "2017-01-01T00:00:00");
}

// Any absence, up to the 64-bit count of seconds, is counted arithmetically: the counters
// come back every 100 years (the day of the week every 7 days), as the chip's two-digit year
// wraps round; counters that hold no valid date become valid on the way, as the chip's do.
TEST(RtcDateTime, AbsencesOfCenturiesAreCountedAsTheChipWouldHaveCounted) {
    // A hundred two-digit years have 36500 days and 25 leap days, year 00 being one of the leap
    // years.
    const std::uint64_t day = 86400, century = 36525 * day;
    const RtcCounters from = at("2013-05-10T08:00:00");
    RtcCounters later = advance_rtc(from, century);
    EXPECT_EQ(format_rtc_date_time(later), "2013-05-10T08:00:00") << "the year wraps round in 100 years";
    // 36525 days are 5217 weeks and 6 days, so a century moves the weekday on by 6. From Friday,
    // 6, that gives (5 + 6) % 7 + 1 = 5, a Thursday.
    EXPECT_EQ(later.wday, (from.wday - 1 + 36525 % 7) % 7 + 1);
    // Only after seven centuries do date and weekday both come back, so whole multiples of that
    // cycle must drop out and leave the remainder alone.
    EXPECT_EQ(advance_rtc(from, 7 * century + day + 1), advance_rtc(from, day + 1));
    EXPECT_EQ(advance_rtc(from, 7 * century * 1000000 + 3 * day), advance_rtc(from, 3 * day));
    // Seconds and month are not BCD, and day and weekday are 0, which no date has. Only the
    // validity of the outcome is checked, not a particular date.
    RtcCounters junk = from;
    junk.sec = 0x7F;
    junk.mon = 0x1F;
    junk.mday = 0;
    junk.wday = 0;
    // 2^40 seconds are about 348 centuries and the other value is the largest the count can take,
    // so neither could be stepped through second by second, and a sum that overflowed would show.
    for (std::uint64_t seconds : {std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
        const std::string shown = format_rtc_date_time(advance_rtc(junk, seconds));
        EXPECT_TRUE(parse_rtc_date_time(shown)) << shown << " after " << seconds << " seconds";
    }
}

TEST_F(RtcTest, CountersRunInVirtualTimeBehindTheAccessEnableBit) {
    set("RTCCON", 1);
    // BCDDAY is the day of the month and BCDDATE the day of the week: 31 December 2013 was a
    // Tuesday, 3. Starting two seconds before midnight makes the second carry run through every
    // counter.
    const std::pair<const char*, std::uint32_t> setting[] = {{"BCDYEAR", 0x13}, {"BCDMON", 0x12},  {"BCDDAY", 0x31},
                                                             {"BCDDATE", 0x03}, {"BCDHOUR", 0x23}, {"BCDMIN", 0x59},
                                                             {"BCDSEC", 0x58}};
    for (auto [name, value] : setting) set(name, value);
    EXPECT_EQ(rtc.date_time(), "2013-12-31T23:59:58");
    EXPECT_EQ(modeltest::stable_until(rtc, "BCDSEC"), rtc.next_carry())
        << "a poll of the clock is idle until the carry";
    // The first carry gives 23:59:59 and the one a second later midnight. Starting from
    // next_carry() keeps the test independent of where in the second the writes left the divider.
    scheduler.run_until(rtc.next_carry() + kTicksPerSecond);  // two carries
    EXPECT_EQ(reg("BCDSEC"), 0x00u);
    EXPECT_EQ(reg("BCDYEAR"), 0x14u);
    EXPECT_EQ(rtc.date_time(), "2014-01-01T00:00:00");

    set("RTCCON", 0);
    set("BCDMIN", 0x30);
    // The minute was 0x00 and the year 0x14 just before, so a write that got through or a read
    // that was not blanked would show in these two checks.
    EXPECT_EQ(rtc.counters().min, 0x00u) << "a write with the bit clear does not reach the clock";
    EXPECT_EQ(reg("BCDYEAR"), 0u) << "a read with the bit clear reads 0";
    EXPECT_EQ(diagnostics.warnings().size(), 2u) << "each reported";

    set("RTCCON", 1 | 8);  // the divider held in reset: the clock stands still
    run_for(5 * kTicksPerSecond);
    EXPECT_EQ(rtc.date_time(), "2014-01-01T00:00:00");
    set("RTCCON", 1);
    // One unit of virtual time short of a second: the release must start a whole new second, not
    // resume a part left from before the hold.
    run_for(kTicksPerSecond - 1);
    EXPECT_EQ(reg("BCDSEC"), 0x00u);
    run_for(1);
    EXPECT_EQ(reg("BCDSEC"), 0x01u) << "a full second from the release";
}

TEST_F(RtcTest, TickPeriodIsNPlusOneOver128SecondsOnTheDividerGrid) {
    struct Case {
        std::uint32_t ticnt;
        Time period;
    };
    // The top bit enables the tick and the low seven are n. 0xFF has n = 127, so 128/128 of a
    // second; 0xBF has 63, so 64/128, a half; 0x80 has 0, so a single 1/128.
    for (Case c : {Case{0xFF, kTicksPerSecond}, Case{0xBF, kTicksPerSecond / 2}, Case{0x80, kTicksPerSecond / 128}}) {
        // A third of a second is also shorter than the period still running from the previous case
        // (a second, then a half), so no old tick is pending when the new value is written.
        run_for(kTicksPerSecond / 3);  // anywhere between two 128 Hz edges
        Time written = scheduler.now();
        set("TICNT", c.ticnt);
        std::vector<Time> ticks;
        for (int i = 0; i < 4; ++i) {
            while (!(intc.pending() & (1u << source::kTick))) scheduler.run_until(scheduler.next_due());
            // The scheduler is moved from one due event to the next, so the time now is exactly
            // that of the event that raised the request, whatever other events came due on the
            // way.
            ticks.push_back(scheduler.now());
            // The request stays pending until it is cleared here; otherwise the next pass would
            // record the same moment again.
            modeltest::set(intc, "I_ISPC", 1u << source::kTick);
        }
        // The divider runs on regardless of the write, so the first tick comes at the (n+1)th edge
        // after it and may be early by less than one edge. With 0x80 that is simply the next edge.
        EXPECT_GT(ticks[0] - written, c.period - RealTimeClock::kTickEdge) << std::hex << c.ticnt;
        EXPECT_LE(ticks[0] - written, c.period) << std::hex << c.ticnt;
        Time carry = rtc.next_carry();
        // The carry may lie on either side of the first tick, so the smaller time is taken from
        // the larger before the remainder is formed.
        EXPECT_EQ((ticks[0] > carry ? ticks[0] - carry : carry - ticks[0]) % RealTimeClock::kTickEdge, 0u)
            << "on a 128 Hz edge, like the seconds carry";
        for (int i = 1; i < 4; ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], c.period) << std::hex << c.ticnt;
    }
    set("TICNT", 0x7F);  // enable bit clear: no more ticks
    run_for(3 * kTicksPerSecond);
    EXPECT_FALSE(intc.pending() & (1u << source::kTick));
}

// The alarm is watched through the interrupt controller's pending bit, one second before the match
// and at it; the round reset is then checked through the counters.
TEST_F(RtcTest, AlarmMatchesTheEnabledFieldsAndRoundResetRoundsToTheMinute) {
    rtc.set_counters(at("2013-06-15T23:37:00"));
    set("ALMSEC", 0x05);
    set("ALMMIN", 0x99);  // not enabled, not compared
    set("RTCALM", 0x41);  // global enable and seconds
    // The next carry and three more bring the clock to 23:37:04, one second short of the match.
    // Had the minute been compared, 0x99 would keep the alarm from ever matching.
    scheduler.run_until(rtc.next_carry() + 3 * kTicksPerSecond);
    EXPECT_FALSE(intc.pending() & (1u << source::kRtc));
    run_for(kTicksPerSecond);
    EXPECT_EQ(rtc.date_time(), "2013-06-15T23:37:05");
    EXPECT_TRUE(intc.pending() & (1u << source::kRtc)) << "the alarm's request";
    set("RTCALM", 0);

    set("RTCCON", 1);
    struct Case {
        const char* time;
        std::uint32_t boundary;
        const char* rounded;
    };
    // 47 seconds with boundary 4 round up and 27 with boundary 3 round down. The last case shows
    // that rounding up is a real carry: it runs on through hour, day and month into the year.
    for (Case c :
         {Case{"2013-06-15T23:37:47", 4, "2013-06-15T23:38:00"}, Case{"2013-06-15T23:37:27", 3, "2013-06-15T23:37:00"},
          Case{"2013-12-31T23:59:55", 5, "2014-01-01T00:00:00"}}) {
        rtc.set_counters(at(c.time));
        set("RTCRST", 8 | c.boundary);
        EXPECT_EQ(rtc.date_time(), c.rounded) << c.time;
    }
}

TEST_F(RtcTest, BatteryKeepsTheCountersAndCountsTheTimeAway) {
    rtc.set_counters(at("2013-12-31T23:59:50"));
    run_for(3 * kTicksPerSecond);
    RtcKeptState kept = rtc.kept_state();
    EXPECT_EQ(format_rtc_date_time(kept.counters), "2013-12-31T23:59:53");

    // A new scheduler stands for a new run, so the kept state has to be enough without the virtual
    // time of the old one.
    Scheduler later_scheduler;
    RealTimeClock later(later_scheduler, diagnostics);
    // The second argument is the absence in seconds: 7 of them take 23:59:53 to midnight and 3600
    // more to 01:00:00.
    later.restore(kept, 3600 + 7);
    EXPECT_EQ(later.date_time(), "2014-01-01T01:00:00");
}

// Gives each test a temporary folder of its own. The file lies in a "state" subfolder that is
// deliberately not created, so tests can tell whether a save makes it; those that write the file
// directly create it first.
class RtcBatteryFile : public RtcTest {
protected:
    RtcBatteryFile() {
        // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over
        // the X's.
        char pattern[] = "/tmp/rtc-battery-XXXXXX";
        dir = mkdtemp(pattern);
        file = dir / "state" / "rtc.json";
    }
    // Works for the test that makes the file read-only too: removing a file needs write permission
    // on its folder, not on the file.
    ~RtcBatteryFile() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir, file;
};

TEST_F(RtcBatteryFile, AClockSetWithoutTheHostClockContinuesExactlyWhereItStopped) {
    rtc.set_counters(at("2013-12-31T23:59:58"));
    run_for(3 * kTicksPerSecond);
    EXPECT_THROW(RtcBattery(rtc, file, false).save(), std::runtime_error) << "a named file's folder is not made";
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
    RtcBattery(rtc, file, false, true).save();  // the default state folder is made on the way
    // A leftover ".new" beside the state file would mean that the save had not finished putting
    // its file in place.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));

    Scheduler s2;
    RealTimeClock next(s2, diagnostics);
    // The true here allows time away to be counted, yet the clock shows just the three seconds it
    // ran, from 23:59:58 to 00:00:01, since the file holds no host time to count from.
    ASSERT_TRUE(RtcBattery(next, file, true).restore());
    EXPECT_EQ(next.date_time(), "2014-01-01T00:00:01") << "saved without a host time: nothing added";
}

TEST_F(RtcBatteryFile, AStateSavedWithTheHostTimeHasCountedOnMeanwhile) {
    nlohmann::json state;
    state["bcd_counters"] = {{"year", 0x13}, {"mon", 0x05}, {"mday", 0x10}, {"wday", 0x06},
                             {"hour", 0x08}, {"min", 0x00}, {"sec", 0x00}};
    state["saved_at"] = static_cast<std::int64_t>(std::time(nullptr)) - 2 * 3600;
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the restore opens it.
    std::ofstream(file) << state.dump();
    ASSERT_TRUE(RtcBattery(rtc, file, true).restore());
    std::string now = rtc.date_time();
    // Two hours after 08:00:00, with five seconds' allowance for the host clock moving on during
    // the test. Comparing strings is enough, as the fixed-width layout sorts in order of time.
    EXPECT_TRUE(now >= "2013-05-10T10:00:00" && now <= "2013-05-10T10:00:05") << now;

    std::vector<std::string> broken_files{"{ not json", R"({"clock": "2013"})"};
    // More than a byte holds, a prefix without digits, one digit too many, a word and a negative
    // number. Each replaces the seconds in an otherwise good state, so nothing else can be the
    // reason for refusal.
    for (const nlohmann::json& wrong : {nlohmann::json(300), nlohmann::json("0x"), nlohmann::json("0x123"),
                                        nlohmann::json("fifty"), nlohmann::json(-1)}) {
        nlohmann::json broken = state;
        broken["bcd_counters"]["sec"] = wrong;
        broken_files.push_back(broken.dump());
    }
    for (const std::string& broken : broken_files) {
        std::ofstream(file) << broken;
        // Caught by hand rather than with EXPECT_THROW because the message matters: it must name
        // the option that lets the user start without the file.
        try {
            RtcBattery(rtc, file, true).restore();
            ADD_FAILURE() << "a broken state file must not pass: " << broken;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("--rtc-state none"), std::string::npos) << e.what();
        }
    }
    // A missing file is the normal first start, reported by false; only a file that exists and
    // cannot be understood throws.
    EXPECT_FALSE(RtcBattery(rtc, dir / "absent.json", true).restore()) << "nothing kept yet";
}

TEST_F(RtcBatteryFile, ASavedAtOutsideTheYearsOfTheClockIsRefused) {
    nlohmann::json state;
    state["bcd_counters"] = {{"year", "0x13"}, {"mon", "0x05"}, {"mday", "0x10"}, {"wday", "0x06"},
                             {"hour", "0x08"}, {"min", "0x00"}, {"sec", "0x00"}};
    std::filesystem::create_directories(file.parent_path());
    // Zero is 1970 and 7258118400 is the year 2200, both outside the clock's century. 1.5e9 would
    // be a time in 2017 but is stored as a floating-point number. The extreme integers would
    // overflow a signed difference or turn negative when converted, so the range has to be checked
    // before any arithmetic.
    for (const nlohmann::json& when :
         {nlohmann::json(-1e17), nlohmann::json(-100000000000000000LL), nlohmann::json(-9223372036854775807LL),
          nlohmann::json(18446744073709551615ULL), nlohmann::json(1e30), nlohmann::json(1.5e9),
          nlohmann::json("yesterday"), nlohmann::json(0), nlohmann::json(7258118400LL)}) {
        state["saved_at"] = when;
        std::ofstream(file) << state.dump();
        try {
            RtcBattery(rtc, file, true).restore();
            ADD_FAILURE() << "saved_at " << when << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("\"saved_at\" is not a host time"), std::string::npos) << e.what();
        }
    }
    state["saved_at"] = nullptr;  // saved by a run whose clock was set with --rtc
    std::ofstream(file) << state.dump();
    EXPECT_TRUE(RtcBattery(rtc, file, true).restore());
}

// Each run holds its state file: a second emulator on it is told, starts from the kept clock
// and keeps nothing, so neither run's clock is half-written over the other's; a read-only
// file is never replaced.
TEST_F(RtcBatteryFile, ASecondRunOnTheSameFileKeepsNothingAndAReadOnlyFileIsRefused) {
    std::filesystem::create_directories(file.parent_path());
    RealTimeClock second_clock(scheduler, diagnostics);
    {
        // The inner block ends the first two runs: leaving it destroys both batteries and so frees
        // the file for the third.
        std::optional<RtcBattery> first = power_up_rtc(rtc, at("2013-03-03T03:03:03"), file.string());
        ASSERT_TRUE(first && first->keeps());
        // Saved before the second run starts, so that there is a kept clock for it to read while
        // the first still holds the file.
        first->save();
        std::optional<RtcBattery> second = power_up_rtc(second_clock, std::nullopt, file.string());
        ASSERT_TRUE(second);
        EXPECT_FALSE(second->keeps());
        EXPECT_EQ(second_clock.date_time(), "2013-03-03T03:03:03") << "it starts from the kept clock";
        // A date far from the kept one, so that a save that did reach the file could not go
        // unnoticed in the check below.
        second_clock.set_counters(at("2020-01-01T00:00:00"));
        second->save();
        RealTimeClock check(scheduler, diagnostics);
        ASSERT_TRUE(RtcBattery(check, file, false).restore());
        EXPECT_EQ(check.date_time(), "2013-03-03T03:03:03") << "the second run's clock overwrote the first's";
    }
    std::optional<RtcBattery> third = power_up_rtc(second_clock, std::nullopt, file.string());
    EXPECT_TRUE(third && third->keeps()) << "the lock goes with the run that held it";
    // Lets go of the file, so that the read-only case below is not met as a file held by another
    // run.
    third.reset();
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        EXPECT_TRUE(entry.path() == file || entry.path().string() == file.string() + ".lock")
            << entry.path() << ": a save left a temporary file";

    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    try {
        power_up_rtc(rtc, std::nullopt, file.string());
        ADD_FAILURE() << "a read-only state file was taken for the run";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
}

// A person reads the counters in the state file as the registers hold them; a file written
// before, with each byte as a number, still restores.
TEST_F(RtcBatteryFile, TheStateFileShowsTheCountersAsBcd) {
    rtc.set_counters(at("2013-12-31T23:59:50"));
    RtcBattery(rtc, file, false, true).save();
    nlohmann::json kept = nlohmann::json::parse(std::ifstream(file));
    EXPECT_EQ(kept["bcd_counters"], (nlohmann::json{{"year", "0x13"},
                                                    {"mon", "0x12"},
                                                    {"mday", "0x31"},
                                                    {"wday", "0x03"},
                                                    {"hour", "0x23"},
                                                    {"min", "0x59"},
                                                    {"sec", "0x50"}}));
    // The same counters as plain JSON numbers: 0x13 is dumped as 19 and must still come back as
    // BCD 13, not as the decimal year 19.
    nlohmann::json old = kept;
    old["bcd_counters"] = {{"year", 0x13}, {"mon", 0x12}, {"mday", 0x31}, {"wday", 0x03},
                           {"hour", 0x23}, {"min", 0x59}, {"sec", 0x50}};
    for (const nlohmann::json& state : {kept, old}) {
        std::ofstream(file) << state.dump();
        Scheduler later_scheduler;
        RealTimeClock later(later_scheduler, diagnostics);
        ASSERT_TRUE(RtcBattery(later, file, false).restore());
        EXPECT_EQ(later.date_time(), "2013-12-31T23:59:50") << state;
    }
}

TEST_F(RtcBatteryFile, PowerUpSetsFromTheOptionOrTheBatteryAndLeavesTheDefaultFileAlone) {
    const char* before = std::getenv("XDG_STATE_HOME");
    // Copied because setenv may invalidate the string getenv returned; afterwards the pointer
    // serves only to tell whether the variable was set.
    std::string saved = before ? before : "";
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
    EXPECT_EQ(default_rtc_state_file(), dir / "s3cev40-emu" / "rtc.json");
    // An empty result means that there is nothing to save to; the clock has been set all the same,
    // as the next check shows.
    EXPECT_FALSE(power_up_rtc(rtc, at("2013-03-03T03:03:03"), "")) << "--rtc without --rtc-state keeps nothing";
    EXPECT_EQ(rtc.date_time(), "2013-03-03T03:03:03");
    std::filesystem::create_directories(file.parent_path());
    auto battery = power_up_rtc(rtc, at("2013-03-03T03:03:03"), file.string());
    ASSERT_TRUE(battery);
    battery->save();
    EXPECT_FALSE(std::filesystem::exists(default_rtc_state_file()));
    EXPECT_FALSE(power_up_rtc(rtc, std::nullopt, "none"));
    // With neither a date nor a file named, the default file is used. It does not exist yet, and a
    // battery is still returned so that this run can create it.
    auto kept = power_up_rtc(rtc, std::nullopt, "");
    ASSERT_TRUE(kept);
    kept->save();
    EXPECT_TRUE(std::filesystem::exists(default_rtc_state_file())) << "the default state folder is made";
    // The environment belongs to the whole test process, so it is put back for later tests; a
    // variable that was absent is removed, not left empty.
    if (before) setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
}

}  // namespace

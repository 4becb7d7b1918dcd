// The clock across a restart of the emulator that lands anywhere: the run ends with the
// processor inside rtc_puttime or inside the tick's reading of the clock, the battery keeps the
// clock in its state file, the board is destroyed, and a fresh board takes the clock back. Every
// field is right, and the seconds go on carrying when they would have without the restart.
#include "front/host/rtc_battery.hpp"
#include "harness/board_fixture.hpp"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace boardtest;
using namespace emu::fw;  // the register and memory map, by the firmware's names
namespace fs = std::filesystem;

namespace {

constexpr emu::Time kSecond = emu::kTicksPerSecond;

// rtc_time_t: sec, min, hour, mday, wday, mon, year, one byte each.
struct Record {
    std::uint8_t sec, min, hour, mday, wday, mon, year;
};

emu::RtcCounters at(const char* text) { return emu::parse_rtc_date_time(text).value(); }

// The clock of the next start, on its own: a fresh model takes the clock back from the file,
// as a fresh board's does before it boots.
struct RestartedClock {
    emu::Scheduler scheduler;
    emu::Diagnostics diagnostics;
    emu::RealTimeClock rtc{scheduler, diagnostics};
};

class RtcRestartTest : public BoardTest {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/rtc-restart-XXXXXX";
        folder_ = mkdtemp(pattern);
        state_ = folder_ / "rtc.json";
        start(false);
        call("sys_init");
    }
    void TearDown() override {
        BoardTest::TearDown();
        fs::remove_all(folder_);
    }

    // Starts a call to be stepped; translations of a normal run are dropped first, so that a
    // step never runs on to the end of a block.
    void begin_stepped_call(const std::string& name, std::initializer_list<std::uint32_t> args) {
        board->cpu.invalidate_code(symbol(name), 0x1000);
        begin_call(name, args);
    }
    // Instructions a call runs, calling `at(i)` before instruction i.
    unsigned step_call(const std::string& name, std::initializer_list<std::uint32_t> args,
                       const std::function<void(unsigned)>& at = {}) {
        begin_stepped_call(name, args);
        unsigned i = 0;
        for (; board->cpu.pc() != emu::kHaltAddress; ++i) {
            if (i > 20000) {
                ADD_FAILURE() << name << " does not return";
                break;
            }
            if (at) at(i);
            board->cpu.step();
        }
        return i;
    }
    // The clock as the next run starts: its registers closed, as after power-up.
    void next_run(const emu::RtcCounters& clock, emu::Time next_carry_in) {
        poke32(RTCCON, 0);
        board->rtc.set_counters(clock);
        board->rtc.set_next_carry(board->now() + next_carry_in);
    }

    // The emulator's end of run and its next start: the battery saves the clock as it stands
    // and a fresh clock takes it back from the file. `due`: the virtual time the old clock still
    // had to go to its next carry.
    std::unique_ptr<RestartedClock> restart(emu::Time& due) {
        const emu::Time now = board->now();
        emu::Time next = board->rtc.next_carry();
        if (next <= now) next += ((now - next) / kSecond + 1) * kSecond;
        due = next - now;
        emu::RtcBattery(board->rtc, state_, false).save();
        auto restarted = std::make_unique<RestartedClock>();
        EXPECT_TRUE(emu::RtcBattery(restarted->rtc, state_, false).restore());
        return restarted;
    }
    // The same with the whole board: it goes, a fresh one boots with the clock from the file,
    // and the firmware reads the clock back.
    Record restart_board() {
        emu::RtcBattery(board->rtc, state_, false).save();
        start(false);  // the old board goes once the fresh one is made
        EXPECT_TRUE(emu::RtcBattery(board->rtc, state_, false).restore());
        call("sys_init");
        std::uint32_t out = record({});
        call("rtc_gettime", {out});
        Record r;
        std::memcpy(&r, board->cpu.host_pointer(out, sizeof r), sizeof r);
        return r;
    }

    // The restarted clock carries its next second `due` after the restart, as the old one
    // would have.
    static void expect_carry_after(RestartedClock& clock, emu::Time due, const emu::RtcCounters& restored) {
        clock.scheduler.advance_to(due - emu::kTicksPerUs);
        EXPECT_EQ(clock.rtc.counters(), restored) << "no carry before it is due";
        clock.scheduler.advance_to(due + emu::kTicksPerUs);
        EXPECT_EQ(clock.rtc.counters(), emu::advance_rtc(restored, 1)) << "the carry when it is due";
    }

    std::uint32_t record(const Record& r) {
        std::uint32_t address = scratch(sizeof r);
        std::memcpy(board->cpu.host_pointer(address, sizeof r), &r, sizeof r);
        return address;
    }

    fs::path folder_, state_;
};

// Kept whole: the clock before the setting, or after it, never a mixture of the two, and the
// setting is kept as soon as its last field is written.
TEST_F(RtcRestartTest, ASettingCutShortByTheEndOfTheRunIsKeptWholeOrNotAtAll) {
    const emu::RtcCounters before = at("2021-03-14T01:02:03"), after = at("2013-12-31T12:05:07");
    const Record setting{7, 5, 12, 31, 3, 12, 13};
    next_run(before, kSecond / 2);
    const unsigned length = step_call("rtc_puttime", {record(setting)});
    ASSERT_EQ(board->rtc.counters(), after);
    ASSERT_GT(length, 10u);

    unsigned kept_before = 0, kept_after = 0;
    for (unsigned stop_at = 0; stop_at <= length; ++stop_at) {
        SCOPED_TRACE("the run ends before instruction " + std::to_string(stop_at) + " of rtc_puttime");
        next_run(before, kSecond / 2 + stop_at * 1000 * emu::kTicksPerUs);
        begin_stepped_call("rtc_puttime", {record(setting)});
        for (unsigned i = 0; i < stop_at; ++i) board->cpu.step();
        emu::Time due = 0;
        std::unique_ptr<RestartedClock> restarted = restart(due);
        const emu::RtcCounters restored = restarted->rtc.counters();
        if (restored == before) {
            ++kept_before;
            EXPECT_EQ(kept_after, 0u) << "the old time once the new one was kept";
        } else {
            ++kept_after;
            EXPECT_EQ(restored, after) << "a mixture of the old and the new time: "
                                       << emu::format_rtc_date_time(restored);
        }
        expect_carry_after(*restarted, due, restored);
    }
    EXPECT_GT(kept_before, 5u);
    EXPECT_GT(kept_after, 0u) << "a setting whose fields are all written is kept";

    // A whole board, restarted halfway through a setting, reads the old time.
    next_run(before, kSecond / 2);
    begin_stepped_call("rtc_puttime", {record(setting)});
    for (unsigned i = 0; i < length / 2; ++i) board->cpu.step();
    const Record read = restart_board();
    EXPECT_EQ((std::array{read.year, read.mon, read.mday, read.hour, read.min, read.sec}),
              (std::array<std::uint8_t, 6>{21, 3, 14, 1, 2, 3}));
}

// The tick's reading (printTime, as isr_tick runs it) with the seconds carrying into a new year
// in the middle of it, and the run ending at any instruction before, inside or after the span
// the clock's registers are open.
TEST_F(RtcRestartTest, AReadingCutShortByTheEndOfTheRunLosesNoField) {
    const emu::RtcCounters old_year = at("2013-12-31T23:59:59"), new_year = at("2014-01-01T00:00:00");
    unsigned open_from = 0, open_to = 0;
    next_run(old_year, kSecond);
    const unsigned length = step_call("printTime", {}, [&](unsigned i) {
        if ((peek32(RTCCON) & 1) && !open_from) open_from = i;
        if (peek32(RTCCON) & 1) open_to = i;
    });
    ASSERT_GT(open_to, open_from);
    const unsigned carry_at = open_from + 3;  // among the reads of the registers

    unsigned stops = 0;
    for (unsigned stop_at = 0; stop_at <= length; ++stop_at) {
        const bool near_open = stop_at + 4 >= open_from && stop_at <= open_to + 4;
        if (!near_open && stop_at % 97 != 0) continue;
        SCOPED_TRACE("the run ends before instruction " + std::to_string(stop_at) + " of printTime");
        next_run(old_year, kSecond);
        begin_stepped_call("printTime", {});
        for (unsigned i = 0; i < stop_at; ++i) {
            if (i == carry_at) board->rtc.set_next_carry(board->now() + 1);  // during instruction i
            board->cpu.step();
        }
        const emu::RtcCounters at_stop = board->rtc.counters();
        EXPECT_EQ(at_stop, stop_at > carry_at ? new_year : old_year);
        emu::Time due = 0;
        std::unique_ptr<RestartedClock> restarted = restart(due);
        EXPECT_EQ(restarted->rtc.counters(), at_stop) << emu::format_rtc_date_time(restarted->rtc.counters());
        expect_carry_after(*restarted, due, at_stop);
        ++stops;
    }
    EXPECT_GT(stops, open_to - open_from);
}

}  // namespace

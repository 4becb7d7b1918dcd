// The real-time clock driver on the real image: BCD both ways, a consistent reading across a
// carry that lands anywhere in it, a setting that no tick can cut short, the tick itself, and
// the clock kept by the emulator's battery from one run to the next.
#include "counting_handler.hpp"
#include "front/host/rtc_battery.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace boardtest;
using namespace emu::fw;  // the register and memory map, by the firmware's names

namespace {

constexpr unsigned kTickSource = 20;
constexpr emu::Time kSecond = emu::kTicksPerSecond;

// rtc_time_t: sec, min, hour, mday, wday, mon, year, one byte each.
struct Record {
    std::uint8_t sec, min, hour, mday, wday, mon, year;
    bool operator==(const Record&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Record& r) {
    return out << int(r.year) << "-" << int(r.mon) << "-" << int(r.mday) << " (" << int(r.wday) << ") " << int(r.hour)
               << ":" << int(r.min) << ":" << int(r.sec);
}

emu::RtcCounters at(const char* text) { return emu::parse_rtc_date_time(text).value(); }

class RtcTest : public HandlerTest {
protected:
    std::uint32_t record(const Record& r = {}) {
        std::uint32_t address = scratch(sizeof(Record));
        std::memcpy(board->cpu.host_pointer(address, sizeof r), &r, sizeof r);
        return address;
    }
    Record read_record(std::uint32_t address) {
        Record r;
        std::memcpy(&r, board->cpu.host_pointer(address, sizeof r), sizeof r);
        return r;
    }
    // Starts a call to be stepped. Translations a normal run left of the function are dropped
    // first: a step that starts on one of them can run on to the end of its block.
    void begin_stepped_call(const std::string& name, std::initializer_list<std::uint32_t> args) {
        board->cpu.invalidate_code(symbol(name), 0x400);
        begin_call(name, args);
    }
    // Executes a call instruction by instruction until it returns, calling `at_boundary(i)`
    // before instruction i.
    void step_call(const std::string& name, std::initializer_list<std::uint32_t> args,
                   const std::function<void(unsigned)>& at_boundary) {
        begin_stepped_call(name, args);
        for (unsigned i = 0; board->cpu.pc() != emu::kHaltAddress; ++i) {
            ASSERT_LT(i, 2000u) << name << " does not return";
            at_boundary(i);
            board->cpu.step();
        }
    }
};

TEST_F(RtcTest, SettingWritesBcdAndReadingConvertsBack) {
    call("sys_init");
    struct Case {
        Record set;
        emu::RtcCounters registers;
        Record read;
    };
    const Case cases[] = {
        {{7, 5, 12, 31, 3, 12, 13}, {0x13, 0x12, 0x31, 0x03, 0x12, 0x05, 0x07}, {7, 5, 12, 31, 3, 12, 13}},
        {{59, 59, 23, 1, 7, 1, 99}, {0x99, 0x01, 0x01, 0x07, 0x23, 0x59, 0x59}, {59, 59, 23, 1, 7, 1, 99}},
        // No range is enforced: 123 is 0xC3 in the year and reads back as 12 x 10 + 3.
        {{1, 0, 0, 1, 1, 1, 123}, {0xC3, 0x01, 0x01, 0x01, 0x00, 0x00, 0x01}, {1, 0, 0, 1, 1, 1, 123}},
    };
    for (const Case& c : cases) {
        call("rtc_puttime", {record(c.set)});
        EXPECT_EQ(board->rtc.counters(), c.registers) << c.set;
        EXPECT_EQ(peek32(RTCCON) & 1, 0u) << "access enabled only for the span of the setting";
        std::uint32_t out = record();
        call("rtc_gettime", {out});
        EXPECT_EQ(read_record(out), c.read);
    }
    emu::RtcCounters odd = at("2013-06-15T10:20:01");
    odd.sec = 0x5A;  // no valid BCD
    board->rtc.set_counters(odd);
    std::uint32_t out = record();
    call("rtc_gettime", {out});
    EXPECT_EQ(read_record(out).sec, 60);
}

TEST_F(RtcTest, ReadingIsConsistentWhereverTheCarryLandsInIt) {
    call("sys_init");
    const Record before{59, 59, 23, 31, 3, 12, 13}, after{0, 0, 0, 1, 4, 1, 14};
    unsigned length = 0;
    step_call("rtc_gettime", {record()}, [&](unsigned i) { length = i + 1; });
    unsigned read_before = 0, read_after = 0;
    for (unsigned carry_at = 0; carry_at <= length; ++carry_at) {
        board->rtc.set_counters(at("2013-12-31T23:59:59"));
        std::uint32_t out = record();
        step_call("rtc_gettime", {out}, [&](unsigned i) {
            if (i == carry_at) board->rtc.set_next_carry(board->now() + 1);  // during instruction i
        });
        Record r = read_record(out);
        EXPECT_TRUE(r == before || r == after) << "carry in instruction " << carry_at << ": read " << r;
        read_before += r == before;
        read_after += r == after;
    }
    EXPECT_GT(read_after, 8u) << "carries before and within the first reading";
    EXPECT_GT(read_before, 1u) << "carries after the seconds were read";
}

TEST_F(RtcTest, ATickAtAnyInstructionOfASettingNeverCutsItShort) {
    call("sys_init");
    std::uint32_t scratch_record = record();
    CountingHandler tick = place_handler(BIT_TICK, symbol("rtc_gettime"), scratch_record);
    call("rtc_open", {tick.entry, 127});
    poke32(TICNT, 0);  // the handler installed and unmasked; the ticks come from the test
    const Record setting{7, 5, 12, 31, 3, 12, 13};
    std::uint32_t in = record(setting);
    unsigned length = 0;
    step_call("rtc_puttime", {in}, [&](unsigned i) { length = i + 1; });
    for (unsigned tick_at = 0; tick_at < length; ++tick_at) {
        board->rtc.set_counters(at("2000-01-01T00:00:00"));
        std::uint32_t ran = runs(tick);
        begin_stepped_call("rtc_puttime", {in});
        for (unsigned i = 0; i < tick_at; ++i) board->cpu.step();
        board->intc.raise(kTickSource);
        finish_call();
        idle_for(emu::kTicksPerMs);  // a tick held off to the end is served once the main flow goes on
        EXPECT_EQ(runs(tick), ran + 1) << "tick before instruction " << tick_at << " was served";
        EXPECT_EQ(board->rtc.counters(), at("2013-12-31T12:05:07")) << "tick before instruction " << tick_at;
    }
    EXPECT_GT(length, 20u);
}

TEST_F(RtcTest, OpenAndCloseTheTick) {
    call("sys_init");
    CountingHandler tick = place_handler(BIT_TICK);
    call("rtc_open", {tick.entry, 127});
    EXPECT_EQ(peek32(TICNT), 0xFFu);
    EXPECT_EQ(peek32(pISR_TICK), tick.entry);
    EXPECT_EQ(peek32(INTMSK) & (BIT_TICK | BIT_GLOBAL), 0u);
    call("rtc_open", {tick.entry, 63});
    EXPECT_EQ(peek32(TICNT), 0xBFu);
    idle_for(2 * kSecond);
    EXPECT_EQ(runs(tick), 4u) << "a tick every 64/128 s";
    call("rtc_close");
    EXPECT_EQ(peek32(TICNT), 0u);
    EXPECT_NE(peek32(INTMSK) & BIT_TICK, 0u);
    EXPECT_EQ(peek32(INTMSK) & BIT_GLOBAL, 0u) << "the global bit is not the tick's to mask";
    EXPECT_EQ(peek32(pISR_TICK), symbol("isr_TICK_dummy"));
    idle_for(2 * kSecond);
    EXPECT_EQ(runs(tick), 4u);
    call("rtc_open", {0, 127});
    EXPECT_EQ(peek32(pISR_TICK), symbol("isr_TICK_dummy")) << "no handler, no tick";
    EXPECT_EQ(peek32(TICNT), 0u);
}

TEST_F(RtcTest, InitSetsTheFixedDateAndClearsAlarmAndTick) {
    call("sys_init");
    poke32(TICNT, 0xFF);
    poke32(RTCALM, 0x41);
    poke32(RTCCON, 1);
    poke32(ALMSEC, 0x30);
    call("rtc_init");
    EXPECT_EQ(board->rtc.counters(), at("2013-01-01T00:00:00"));
    EXPECT_EQ(peek32(TICNT), 0u);
    EXPECT_EQ(peek32(RTCALM), 0u);
    EXPECT_EQ(peek32(ALMSEC), 0u);
    EXPECT_EQ(peek32(RTCCON), 0u);
}

TEST_F(RtcTest, ASetClockWithTheTickOpenTicksOncePerVirtualSecond) {
    board->rtc.set_counters(at("2013-12-31T23:59:55"));  // as --rtc does before boot
    call("sys_init");
    std::uint32_t out = record();
    CountingHandler tick = place_handler(BIT_TICK, symbol("rtc_gettime"), out);
    call("rtc_open", {tick.entry, 127});
    idle_for(10 * kSecond);
    EXPECT_EQ(runs(tick), 10u);
    EXPECT_EQ(board->irq_timing.records()[kTickSource].count, 10u);
    EXPECT_EQ(board->rtc.date_time(), "2014-01-01T00:00:05");
    const emu::RtcCounters now = board->rtc.counters();
    auto bcd = [](std::uint8_t v) { return static_cast<std::uint8_t>((v >> 4) * 10 + (v & 0xF)); };
    EXPECT_EQ(read_record(out), (Record{bcd(now.sec), bcd(now.min), bcd(now.hour), bcd(now.mday), bcd(now.wday),
                                        bcd(now.mon), bcd(now.year)}))
        << "the handler read the clock at the last tick";
}

// The emulator binary, twice: the clock set with --rtc is kept in the state file, and a run
// without --rtc continues from it.
std::string run_emulator(const std::string& arguments, const std::string& stats) {
    std::string emulator = image_dir() + "/../bin/s3cev40-emu";
    std::string command = emulator + " --headless --no-images --serial file:/dev/null --stats " + stats + " " +
                          arguments + " " + image_dir() + "/kiosk.elf 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pipe ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << command << "\n" << output;
    std::ifstream in(stats);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json s = nlohmann::json::parse(text.str(), nullptr, false);
    return s.is_object() && s.contains("rtc") ? s["rtc"].get<std::string>() : "(no stats)";
}

TEST(RtcBattery, TheEmulatorKeepsTheClockFromOneRunToTheNext) {
    char pattern[] = "/tmp/rtc-runs-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string state = dir + "/rtc.json", stats = dir + "/stats.json";
    EXPECT_EQ(run_emulator("--rtc 2013-12-31T23:59:58 --rtc-state " + state + " --for 3", stats),
              "2014-01-01T00:00:01");
    EXPECT_EQ(run_emulator("--rtc-state " + state + " --for 2", stats), "2014-01-01T00:00:03")
        << "the clock set with --rtc continues exactly: that run kept no host time";
    std::string after_two_runs = run_emulator("--rtc-state " + state + " --for 1", stats);
    EXPECT_GE(after_two_runs, "2014-01-01T00:00:04") << "now counted on with the host time in between";
    EXPECT_LE(after_two_runs, "2014-01-01T00:00:09");
    std::filesystem::remove_all(dir);
}

}  // namespace

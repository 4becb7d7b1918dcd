// The IIS interface alone: prescalers to sampling rate, frames leaving the FIFO at that rate in
// virtual time, events only where something is due, and the stutter statistics.
#include "register_access.hpp"

#include "soc/iis.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace emu;

namespace {

struct Sent {
    Time when;
    AudioFrame frame;
};

class IisTest : public ::testing::Test {
protected:
    IisTest() {
        diagnostics.sink = [](const std::string&) {};
        clock.mclk_changed.connect([this](std::uint64_t) { iis.clock_changed(); });
        set("PLLCON", 0x38021, clock);  // 64 MHz
        iis.frames_out.connect([this](Time first, AudioFrame f, std::uint64_t count) {
            for (std::uint64_t i = 0; i < count; ++i) sent.push_back({first + i * iis.frame_period(), f});
        });
    }
    // The firmware's polling set-up: 256 fs, 16 bits, 32 fs bit clock, transmit and receive.
    void start_polling(std::uint32_t iismod = 0xC9) {
        set("IISPSR", 0x77);
        set("IISMOD", iismod);
        set("IISFCON", 0x300);
        set("IISCON", 3);
    }
    void put(std::int16_t left, std::int16_t right) {
        set("IISFIF", static_cast<std::uint16_t>(left));
        set("IISFIF", static_cast<std::uint16_t>(right));
    }
    void set(std::string_view name, std::uint32_t value, Device& device) { modeltest::set(device, name, value); }
    void set(std::string_view name, std::uint32_t value) { modeltest::set(iis, name, value); }
    unsigned tx_count() { return (modeltest::get(iis, "IISFCON") >> 4) & 0xF; }
    unsigned rx_count() { return modeltest::get(iis, "IISFCON") & 0xF; }
    std::vector<AudioFrame> sounding() const {
        std::vector<AudioFrame> out;
        for (const Sent& s : sent)
            if (!(s.frame == AudioFrame{})) out.push_back(s.frame);
        return out;
    }

    Scheduler scheduler;
    Diagnostics diagnostics;
    ClockPower clock{diagnostics};
    IisInterface iis{scheduler, clock, diagnostics};
    std::vector<Sent> sent;
};

TEST_F(IisTest, PrescalersAndCodecClockSetTheSamplingRate) {
    struct Case {
        std::uint32_t psr, mod;
        double fs, codec_clock;
    };
    const Case cases[] = {
        {0x77, 0xC9, 15625, 4e6},            // the firmware's setting: 64 MHz / 16 / 256
        {0x77, 0xCD, 64e6 / 16 / 384, 4e6},  // 384 fs
        {0x33, 0xC9, 64e6 / 8 / 256, 8e6},  {0x00, 0xC9, 64e6 / 2 / 256, 32e6},
        {0x88, 0xC9, 64e6 / 1 / 256, 64e6},  // values from 8 divide by odd factors
        {0x7F, 0xC9, 15625, 64e6 / 15},      // prescaler B alone moves CODECLK, not fs
    };
    for (const Case& c : cases) {
        set("IISPSR", c.psr);
        set("IISMOD", c.mod);
        set("IISCON", 3);
        EXPECT_TRUE(iis.line().running) << std::hex << c.psr;
        EXPECT_DOUBLE_EQ(iis.line().sampling_rate, c.fs) << std::hex << c.psr;
        EXPECT_DOUBLE_EQ(iis.line().codec_clock_hz, c.codec_clock) << std::hex << c.psr;
    }
    set("IISPSR", 0x77);
    set("IISMOD", 0xC9);
    EXPECT_EQ(iis.frame_period(), 4'096'000'000u) << "64 us in ticks at 15,625 Hz";
}

TEST_F(IisTest, FramesLeaveInOrderAtTheSamplingRate) {
    start_polling();
    const Time start = scheduler.now(), period = iis.frame_period();
    for (std::int16_t i = 1; i <= 4; ++i) put(i, static_cast<std::int16_t>(-i));
    EXPECT_EQ(tx_count(), 8u);
    EXPECT_EQ(modeltest::stable_until(iis, "IISFCON"), start + period)
        << "a polling loop may sleep until the next frame";
    EXPECT_EQ(modeltest::stable_until(iis, "IISFIF"), 0u) << "a read pops";
    scheduler.run_until(start + period);
    EXPECT_EQ(tx_count(), 6u) << "one frame, two samples, per period";
    EXPECT_EQ(rx_count(), 2u) << "the receive FIFO fills at the same rate";
    scheduler.run_until(start + 10 * period);
    EXPECT_EQ(tx_count(), 0u);
    EXPECT_EQ(rx_count(), 8u) << "and stops at 8";
    EXPECT_EQ(modeltest::stable_until(iis, "IISFCON"), kNever) << "nothing moves any more";
    ASSERT_EQ(sounding().size(), 4u);
    for (std::int16_t i = 1; i <= 4; ++i) EXPECT_EQ(sounding()[i - 1], (AudioFrame{i, static_cast<std::int16_t>(-i)}));
    EXPECT_EQ(sent[0].when, start + period);
    EXPECT_EQ(sent[3].when, start + 4 * period);
    EXPECT_EQ(iis.frames(), 4u);
    EXPECT_EQ(iis.gaps(), 0u) << "sound that ends is no stutter";
}

TEST_F(IisTest, SchedulesAnEventOnlyWhereTheFifoRunsDry) {
    start_polling();
    EXPECT_EQ(scheduler.next_due(), kNever) << "an idle interface needs no event";
    const Time start = scheduler.now(), period = iis.frame_period();
    put(1, 1);
    put(2, 2);
    put(3, 3);
    EXPECT_LE(scheduler.next_due(), start + 3 * period) << "no later than the frame that takes the last pair";
    scheduler.run_until(start + 3 * period);
    EXPECT_EQ(sounding().size(), 3u) << "the last frames reach the codec when due, unasked";
    EXPECT_EQ(scheduler.next_due(), kNever);
    scheduler.run_until(start + 10 * kTicksPerSecond);
    EXPECT_EQ(sent.back().when, start + 3 * period) << "nothing runs per frame while silent";
    EXPECT_EQ(modeltest::get(iis, "IISFCON") & 0xF, 8u);
    EXPECT_EQ(sent.size(), 10 * 15625u) << "and the silent frames are all accounted for once asked";
}

// However long the feed stalls, a transmit FIFO that runs dry under a transmitting interface
// is a gap; stopping the interface first ends the sound instead.
TEST_F(IisTest, EveryStallOfTheFeedIsAGapAndAStopByTheFirmwareIsNot) {
    start_polling();
    const Time period = iis.frame_period();
    auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            while (tx_count() > 6) scheduler.run_until(scheduler.now() + period / 4);
            put(100, 100);
        }
    };
    std::uint64_t lacked = 0;
    play(20);
    for (Time stall : {kTicksPerMs, 60 * kTicksPerMs, 2 * kTicksPerSecond}) {
        scheduler.run_until(scheduler.now() + stall);
        play(20);
        lacked += stall / period;
    }
    EXPECT_EQ(iis.gaps(), 3u) << "1 ms, 60 ms and 2 s stalls";
    // Each spell began one frame after the last write and ended with the next pair.
    EXPECT_NEAR(static_cast<double>(iis.underrun_frames()), static_cast<double>(lacked), 3 * 4.0);

    scheduler.run_until(scheduler.now() + 10 * kTicksPerMs);
    set("IISCON", 2);  // interface stopped, prescaler on
    set("IISCON", 3);
    play(20);
    scheduler.run_until(scheduler.now() + 10 * kTicksPerMs);
    set("IISMOD", 0x49);  // receive only
    set("IISMOD", 0xC9);
    play(20);
    scheduler.run_until(scheduler.now() + kTicksPerMs);
    EXPECT_EQ(iis.gaps(), 3u) << "a stop by the firmware ends the sound, it is no gap";
    EXPECT_EQ(iis.frames(), 120u);
}

// IISCON's read-only flags: the FIFOs' readiness and the channel IISLRCK is on.
TEST_F(IisTest, IisconReportsTheFifosAndTheChannelUnderWay) {
    set("IISFCON", 0x300);
    EXPECT_EQ(modeltest::get(iis, "IISCON") & 0x1C0, 0x80u) << "transmit room, nothing received, line stopped";
    for (int i = 0; i < 4; ++i) put(1, 1);
    EXPECT_EQ(modeltest::get(iis, "IISCON") & 0x80, 0u) << "a full transmit FIFO is not ready";
    start_polling();
    const Time period = iis.frame_period(), start = scheduler.now();
    scheduler.run_until(start + period / 4);
    EXPECT_EQ(modeltest::get(iis, "IISCON") & 0x100, 0u) << "left half of the frame";
    scheduler.run_until(start + 3 * period / 4);
    EXPECT_EQ(modeltest::get(iis, "IISCON") & 0x100, 0x100u) << "right half";
    scheduler.run_until(start + period + period / 4);
    EXPECT_EQ(modeltest::get(iis, "IISCON") & 0x1C0, 0xC0u) << "a frame left: room to send, a sample received";
}

TEST_F(IisTest, TheLastDataFrameIsTheFirmwareFeedingTheInterface) {
    start_polling();
    const Time period = iis.frame_period();
    scheduler.run_until(10 * kTicksPerMs);
    iis.sync();
    EXPECT_EQ(iis.last_data_frame(), std::nullopt) << "silence of an empty FIFO";
    const std::size_t before = sent.size();
    put(0, 0);
    put(0, 0);  // a pause's recording: the next two frames
    scheduler.run_until(scheduler.now() + 5 * period);
    iis.sync();
    ASSERT_TRUE(iis.last_data_frame().has_value());
    const Time fed = *iis.last_data_frame();
    ASSERT_GE(sent.size(), before + 2);
    EXPECT_EQ(fed, sent[before + 1].when) << "the second zero frame";
    scheduler.run_until(scheduler.now() + 20 * kTicksPerMs);
    iis.sync();
    EXPECT_EQ(iis.last_data_frame(), fed) << "the dry FIFO's silence is not fed";
}

TEST_F(IisTest, ConfigurationsThatCannotClockSendNothingAndSaySo) {
    struct Case {
        std::uint32_t con, mod;
        const char* warning;
    };
    const Case cases[] = {
        {3, 0x1C9, "slave mode"},
        {1, 0xC9, "prescaler off"},
        {3, 0xC8, "cannot carry two 16-bit channels"},  // 16 fs bit clock
        {3, 0xCA, "cannot carry two 16-bit channels"},  // 48 fs at 256 fs
    };
    for (const Case& c : cases) {
        Scheduler s;
        Diagnostics d;
        std::vector<std::string> warnings;
        d.sink = [&](const std::string& w) { warnings.push_back(w); };
        ClockPower cp(d);
        IisInterface i(s, cp, d);
        modeltest::set(i, "IISPSR", 0x77);
        modeltest::set(i, "IISMOD", c.mod);
        modeltest::set(i, "IISFCON", 0x300);
        modeltest::set(i, "IISCON", c.con);
        EXPECT_FALSE(i.line().running) << c.warning;
        ASSERT_EQ(warnings.size(), 1u) << c.warning;
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
}

TEST_F(IisTest, AFullFifoDropsTheSampleAndStoppingKeepsWhatItHolds) {
    set("IISPSR", 0x77);
    set("IISMOD", 0xC9);
    set("IISFCON", 0x300);
    for (int i = 0; i < 9; ++i) set("IISFIF", 7);
    EXPECT_EQ(tx_count(), 8u);
    EXPECT_EQ(iis.tx_overflows(), 1u);
    scheduler.run_until(scheduler.now() + kTicksPerMs);
    EXPECT_EQ(tx_count(), 8u) << "a stopped interface sends nothing";
    set("IISCON", 3);
    scheduler.run_until(scheduler.now() + kTicksPerMs);
    EXPECT_EQ(iis.frames(), 4u);
    set("IISFIF", 7);
    set("IISFCON", 0x100);
    EXPECT_EQ(tx_count(), 0u) << "disabling the FIFO empties it";
}

TEST_F(IisTest, TheFifoEntryTakesHalfWordsAndWordsOnly) {
    start_polling();
    iis.write(iis.offset_of("IISFIF"), 5, 2);  // the bridge DMA's access
    iis.write(iis.offset_of("IISFIF"), 5, 1);
    EXPECT_EQ(tx_count(), 1u) << "a byte write is refused";
    EXPECT_EQ(diagnostics.refused_count(Refusal::WrongWidth), 1u);
    Time stable = kNever;
    iis.read(iis.offset_of("IISCON"), 2, stable);
    EXPECT_EQ(diagnostics.refused_count(Refusal::WrongWidth), 2u) << "the other registers take words only";
    EXPECT_EQ(stable, 0u) << "a refused read is never polled idle";
}

}  // namespace

// The codec alone: the L3 bus decoded from pin levels with its timing checked, the registers
// the bytes set, and those settings applied to the frames it outputs.
#include "register_access.hpp"

#include "board/codec.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace emu;

namespace {

constexpr Time ns = kTicksPerUs / 1000;

// The three L3 lines as a driver moves them: mode and clock together, data on its own.
struct L3Bus {
    Codec& codec;
    bool mode = true, clock = true, data = false;
    void set(bool m, bool c) {
        mode = m;
        clock = c;
        codec.l3_lines(mode, clock, data);
    }
    void put(bool d) {
        data = d;
        codec.l3_lines(mode, clock, data);
    }
};

// The interface and the codec wired as on the board.
void connect(IisInterface& iis, Codec& codec) {
    iis.line_changed.connect([&codec](const IisLine& line) { codec.iis_line(line); });
    iis.frames_out.connect([&codec](Time first, AudioFrame f, std::uint64_t n) { codec.iis_frames(first, f, n); });
    codec.iis_line(iis.line());
}

// Phases of one bit as an L3 driver lays them out; every field is a wait.
struct L3Waits {
    Time mode_setup = 1000 * ns, clock_low = 1000 * ns, clock_high = 1000 * ns, mode_hold = 1000 * ns;
};

class CodecTest : public ::testing::Test {
protected:
    CodecTest() {
        diagnostics.sink = [this](const std::string& w) { warnings.push_back(w); };
        connect(iis, codec);
        l3.set(true, true);
        output_listener = codec.add_output_listener([this](Time, AudioFrame f, std::uint64_t) { output.push_back(f); });
    }
    void wait(Time t) { scheduler.advance(t); }
    // The bus as the firmware's L3 driver drives it: data changes while the clock is low.
    void put_byte(std::uint8_t byte, bool data_mode, const L3Waits& w = {}) {
        l3.set(data_mode, true);
        wait(w.mode_setup);
        for (int i = 0; i < 8; ++i) {
            l3.set(data_mode, false);
            l3.put((byte >> i) & 1u);
            wait(w.clock_low);
            l3.set(data_mode, true);
            wait(i == 7 ? w.mode_hold : w.clock_high);
        }
        l3.set(true, true);
        wait(w.mode_hold);
    }
    void send(std::uint8_t address, std::initializer_list<std::uint8_t> data) {
        put_byte(address, false);
        for (std::uint8_t d : data) put_byte(d, true);
    }
    // The interface running as the firmware sets it up (256 fs, IIS, 16 bits).
    void start_iis(std::uint32_t iismod = 0xC9) {
        modeltest::set(iis, "IISPSR", 0x77);
        modeltest::set(iis, "IISMOD", iismod);
        modeltest::set(iis, "IISFCON", 0x300);
        modeltest::set(iis, "IISCON", 3);
    }
    // The codec as uda1341ts_init leaves it: out of reset, 256 fs, IIS, converters on, 0 dB.
    void configure() {
        send(0x16, {0x60, 0x20});
        send(0x14, {0xC2, 0xE1, 0x00});
        send(0x16, {0xA3});
    }
    AudioFrame play(AudioFrame in) {
        output.clear();
        codec.iis_frames(scheduler.now(), in, 1);
        return output.at(0);
    }

    Scheduler scheduler;
    Diagnostics diagnostics;
    ClockPower clock{diagnostics};
    IisInterface iis{scheduler, clock, diagnostics};
    Codec codec{scheduler, diagnostics};
    L3Bus l3{codec};
    std::vector<AudioFrame> output;
    Connection output_listener;
    std::vector<std::string> warnings;
};

TEST_F(CodecTest, AddressSelectsTheCodecAndTheTypeHoldsForEveryDataByte) {
    send(0x16, {0x60, 0x20});              // status 0 twice: reset on, then off, 256 fs, IIS
    send(0x14, {0x05, 0xC2, 0xE1, 0x84});  // data 0: volume, extended register 2, its value, mute
    const Codec::Settings& s = codec.settings();
    EXPECT_FALSE(s.reset);
    EXPECT_EQ(codec.system_clock_fs(), 256u);
    EXPECT_EQ(codec.format_name(), "IIS");
    EXPECT_EQ(s.volume, 5u);
    EXPECT_EQ(s.extended[2], 0x01);
    EXPECT_TRUE(s.mute);
    send(0x16, {0xA2});  // bit 7 set: status 1, the ADC alone powered
    EXPECT_TRUE(s.adc_power);
    EXPECT_FALSE(s.dac_power);
    EXPECT_EQ(codec.system_clock_fs(), 256u) << "status 1 leaves status 0 alone";
    send(0x20, {0x3F});  // another device's address: its data is not the codec's
    EXPECT_EQ(s.volume, 5u);
    ASSERT_EQ(codec.l3_bytes().size(), 12u) << "every byte on the bus is decoded";
    EXPECT_EQ(codec.l3_bytes()[0], (Codec::L3Byte{true, 0x16}));
    EXPECT_EQ(codec.l3_bytes()[10], (Codec::L3Byte{true, 0x20}));
    EXPECT_EQ(codec.l3_bytes()[11], (Codec::L3Byte{false, 0x3F}));
    EXPECT_EQ(codec.l3_timing_violations(), 0u);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(CodecTest, EachTimingMinimumIsCheckedAndReported) {
    struct Case {
        L3Waits waits;
        const char* kind;
    };
    const Case cases[] = {
        {{100 * ns, 1000 * ns, 1000 * ns, 1000 * ns}, "mode set-up"},
        {{1000 * ns, 300 * ns, 1000 * ns, 1000 * ns}, "clock low time"},
        {{1000 * ns, 150 * ns, 1000 * ns, 1000 * ns}, "data set-up"},
        {{1000 * ns, 1000 * ns, 300 * ns, 1000 * ns}, "clock high time"},
        {{1000 * ns, 1000 * ns, 1000 * ns, 100 * ns}, "mode hold"},
    };
    for (const Case& c : cases) {
        Scheduler s;
        Diagnostics d;
        std::vector<std::string> seen;
        d.sink = [&](const std::string& w) { seen.push_back(w); };
        Codec k(s, d);
        L3Bus bus{k};
        bus.set(true, true);
        s.advance(10 * kTicksPerUs);
        // Data alternates so that every bit is a change of L3DATA.
        bus.set(false, true);
        s.advance(c.waits.mode_setup);
        for (int b = 0; b < 8; ++b) {
            bus.set(false, false);
            bus.put(b & 1u);
            s.advance(c.waits.clock_low);
            bus.set(false, true);
            s.advance(b == 7 ? c.waits.mode_hold : c.waits.clock_high);
        }
        bus.set(true, true);
        EXPECT_GT(k.l3_timing_violations(), 0u) << c.kind;
        ASSERT_FALSE(seen.empty()) << c.kind;
        bool named = false;
        for (const std::string& w : seen) named |= w.find(c.kind) != std::string::npos;
        EXPECT_TRUE(named) << c.kind << ": " << seen.front();
        EXPECT_EQ(k.l3_bytes().size(), 1u) << "the byte is still decoded";
    }
}

// L3MODE and L3CLOCK dropping together, with no bit clocked in after them, begin no transfer:
// the port written whole, as the fatal-error blink writes it, is no L3 timing fault. A bit
// taken after such a drop makes it a transfer, whose mode set-up was nil.
TEST_F(CodecTest, ALineDropWithNoBitAfterItIsNoTransfer) {
    l3.set(false, false);  // both low at once
    wait(10 * kTicksPerMs);
    EXPECT_EQ(codec.l3_timing_violations(), 0u);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    l3.put(1);
    wait(1000 * ns);
    l3.set(false, true);
    EXPECT_EQ(codec.l3_timing_violations(), 1u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("mode set-up before the first falling edge of L3CLOCK was 0 ns"), std::string::npos)
        << warnings[0];
}

TEST_F(CodecTest, VolumeMutePowerAndResetShapeTheOutput) {
    start_iis();
    configure();
    const AudioFrame in{1000, -20000};
    struct Case {
        std::uint8_t address;
        std::vector<std::uint8_t> data;
        AudioFrame out;
    };
    const Case cases[] = {
        {0x14, {0x00}, {1000, -20000}},  // 0 dB: unchanged, sample for sample
        {0x14, {0x06}, {501, -10024}},   // 6 dB of attenuation
        {0x14, {0x3F}, {0, 0}},          // code 63: silent
        {0x14, {0x00, 0x84}, {0, 0}},    // mute
        {0x14, {0x80}, {1000, -20000}},  // unmuted
        {0x16, {0xC3}, {2000, -32768}},  // output gain +6 dB, saturating
        {0x16, {0xA2}, {0, 0}},          // DAC off
        {0x16, {0xA3, 0x60}, {0, 0}},    // in reset
    };
    for (const Case& c : cases) {
        put_byte(c.address, false);
        for (std::uint8_t d : c.data) put_byte(d, true);
        EXPECT_EQ(play(in), c.out) << std::hex << int(c.address) << " " << int(c.data.back());
    }
    EXPECT_EQ(codec.settings().volume, 0u) << "reset clears the data-0 registers";
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(CodecTest, SettingsAreCheckedAgainstWhatTheInterfaceSends) {
    struct Case {
        std::uint8_t status0;
        std::uint32_t iismod;
        const char* mismatch;  // nullptr: none
    };
    const Case cases[] = {
        {0x20, 0xC9, nullptr},   // 256 fs, IIS on both sides
        {0x10, 0xCD, nullptr},   // 384 fs on both sides
        {0x10, 0xC9, "384 fs"},  // codec at 384 fs, interface at 256 fs
        {0x00, 0xC9, "512 fs"},
        {0x28, 0xC9, "MSB-justified data"},  // codec MSB-justified, interface IIS
        {0x22, 0xC9, "LSB-justified 16 bits"},
        {0x20, 0xD9, "IIS data"},  // interface MSB-justified
    };
    for (const Case& c : cases) {
        Scheduler s;
        Diagnostics d;
        std::vector<std::string> seen;
        d.sink = [&](const std::string& w) { seen.push_back(w); };
        ClockPower cp(d);
        IisInterface i(s, cp, d);
        cp.mclk_changed.connect([&i](std::uint64_t) { i.clock_changed(); });
        modeltest::set(cp, "PLLCON", 0x38021);
        Codec k(s, d);
        connect(i, k);
        L3Bus bus{k};
        bus.set(true, true);
        auto byte = [&](std::uint8_t v, bool data) {
            bus.set(data, true);
            s.advance(kTicksPerUs);
            for (int b = 0; b < 8; ++b) {
                bus.set(data, false);
                bus.put((v >> b) & 1u);
                s.advance(kTicksPerUs);
                bus.set(data, true);
                s.advance(kTicksPerUs);
            }
            bus.set(true, true);
            s.advance(kTicksPerUs);
        };
        byte(0x16, false);
        byte(c.status0, true);
        byte(0xA1, true);  // DAC on: the settings matter now
        modeltest::set(i, "IISPSR", 0x77);
        modeltest::set(i, "IISMOD", c.iismod);
        modeltest::set(i, "IISCON", 3);
        if (!c.mismatch) {
            EXPECT_TRUE(seen.empty()) << std::hex << int(c.status0) << ": " << seen.front();
            EXPECT_EQ(k.setting_mismatches(), 0u);
            continue;
        }
        byte(0xA1, true);  // checked again: the same mismatch is not counted twice
        ASSERT_EQ(seen.size(), 1u) << c.mismatch;
        EXPECT_NE(seen[0].find(c.mismatch), std::string::npos) << seen[0];
        EXPECT_EQ(k.setting_mismatches(), 1u);
    }
}

}  // namespace

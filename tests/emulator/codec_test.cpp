// The codec alone: the L3 bus decoded from pin levels with its timing checked, the registers
// the bytes set, and those settings applied to the frames it outputs.
#include "board/codec.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace emu;

namespace {

constexpr std::uint32_t PCONA = 0x00, PDATA = 0x04, PCONB = 0x08, PDATB = 0x0C;
constexpr Time ns = kTicksPerUs / 1000;

// Phases of one bit as an L3 driver lays them out; every field is a wait.
struct L3Waits {
    Time mode_setup = 1000 * ns, clock_low = 1000 * ns, clock_high = 1000 * ns, mode_hold = 1000 * ns;
};

class CodecTest : public ::testing::Test {
protected:
    CodecTest() {
        diagnostics.sink = [this](const std::string& w) { warnings.push_back(w); };
        ports.write(PCONA, 0, 4);
        ports.write(PCONB, 0, 4);
        ports.write(PDATB, 0x30, 4);
        codec.add_output_listener([this](Time, AudioFrame f, std::uint64_t) { output.push_back(f); });
    }
    void wait(Time t) { scheduler.advance(t); }
    // The bus as the firmware's L3 driver drives it: data changes while the clock is low.
    void put_byte(std::uint8_t byte, bool data_mode, const L3Waits& w = {}) {
        std::uint32_t m = data_mode ? 0x10 : 0;
        ports.write(PDATB, 0x20 | m, 4);
        wait(w.mode_setup);
        for (int i = 0; i < 8; ++i) {
            ports.write(PDATB, m, 4);
            ports.write(PDATA, ((byte >> i) & 1u) << 9, 4);
            wait(w.clock_low);
            ports.write(PDATB, 0x20 | m, 4);
            wait(i == 7 ? w.mode_hold : w.clock_high);
        }
        ports.write(PDATB, 0x30, 4);
        wait(w.mode_hold);
    }
    void send(std::uint8_t address, std::initializer_list<std::uint8_t> data) {
        put_byte(address, false);
        for (std::uint8_t d : data) put_byte(d, true);
    }
    // The interface running as the firmware sets it up (256 fs, IIS, 16 bits).
    void start_iis(std::uint32_t iismod = 0xC9) {
        iis.write(0x8, 0x77, 4);
        iis.write(0x4, iismod, 4);
        iis.write(0xC, 0x300, 4);
        iis.write(0x0, 3, 4);
    }
    // The codec as uda1341ts_init leaves it: out of reset, 256 fs, IIS, converters on, 0 dB.
    void configure() {
        send(0x16, {0x60, 0x20});
        send(0x14, {0xC2, 0xE1, 0x00});
        send(0x16, {0xA3});
    }
    AudioFrame play(AudioFrame in) {
        output.clear();
        iis.on_frame(scheduler.now(), in, 1);
        return output.at(0);
    }

    Scheduler scheduler;
    Diagnostics diagnostics;
    InterruptController intc{diagnostics};
    IoPorts ports{intc};
    ClockPower clock;
    IisInterface iis{scheduler, clock, diagnostics};
    Codec codec{scheduler, ports, iis, diagnostics};
    std::vector<AudioFrame> output;
    std::vector<std::string> warnings;
};

TEST_F(CodecTest, AddressSelectsTheCodecAndTheTypeHoldsForEveryDataByte) {
    send(0x16, {0x60, 0x20});  // status 0 twice: reset on, then off, 256 fs, IIS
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
        InterruptController ic(d);
        IoPorts p(ic);
        ClockPower cp;
        IisInterface i(s, cp, d);
        Codec k(s, p, i, d);
        p.write(PCONA, 0, 4);
        p.write(PCONB, 0, 4);
        p.write(PDATB, 0x30, 4);
        s.advance(10 * kTicksPerUs);
        // Data alternates so that every bit is a change of L3DATA.
        std::uint32_t m = 0;
        p.write(PDATB, 0x20 | m, 4);
        s.advance(c.waits.mode_setup);
        for (int b = 0; b < 8; ++b) {
            p.write(PDATB, m, 4);
            p.write(PDATA, (b & 1u) << 9, 4);
            s.advance(c.waits.clock_low);
            p.write(PDATB, 0x20 | m, 4);
            s.advance(b == 7 ? c.waits.mode_hold : c.waits.clock_high);
        }
        p.write(PDATB, 0x30, 4);
        EXPECT_GT(k.l3_timing_violations(), 0u) << c.kind;
        ASSERT_FALSE(seen.empty()) << c.kind;
        bool named = false;
        for (const std::string& w : seen) named |= w.find(c.kind) != std::string::npos;
        EXPECT_TRUE(named) << c.kind << ": " << seen.front();
        EXPECT_EQ(k.l3_bytes().size(), 1u) << "the byte is still decoded";
    }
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
        {0x20, 0xC9, nullptr},        // 256 fs, IIS on both sides
        {0x10, 0xCD, nullptr},        // 384 fs on both sides
        {0x10, 0xC9, "384 fs"},       // codec at 384 fs, interface at 256 fs
        {0x00, 0xC9, "512 fs"},
        {0x28, 0xC9, "MSB-justified data"},  // codec MSB-justified, interface IIS
        {0x22, 0xC9, "LSB-justified 16 bits"},
        {0x20, 0xD9, "IIS data"},     // interface MSB-justified
    };
    for (const Case& c : cases) {
        Scheduler s;
        Diagnostics d;
        std::vector<std::string> seen;
        d.sink = [&](const std::string& w) { seen.push_back(w); };
        InterruptController ic(d);
        IoPorts p(ic);
        ClockPower cp;
        cp.write(0x0, 0x38021, 4);
        IisInterface i(s, cp, d);
        Codec k(s, p, i, d);
        p.write(PCONA, 0, 4);
        p.write(PCONB, 0, 4);
        p.write(PDATB, 0x30, 4);
        auto byte = [&](std::uint8_t v, bool data) {
            std::uint32_t m = data ? 0x10 : 0;
            p.write(PDATB, 0x20 | m, 4);
            s.advance(kTicksPerUs);
            for (int b = 0; b < 8; ++b) {
                p.write(PDATB, m, 4);
                p.write(PDATA, ((v >> b) & 1u) << 9, 4);
                s.advance(kTicksPerUs);
                p.write(PDATB, 0x20 | m, 4);
                s.advance(kTicksPerUs);
            }
            p.write(PDATB, 0x30, 4);
            s.advance(kTicksPerUs);
        };
        byte(0x16, false);
        byte(c.status0, true);
        byte(0xA1, true);  // DAC on: the settings matter now
        i.write(0x8, 0x77, 4);
        i.write(0x4, c.iismod, 4);
        i.write(0x0, 3, 4);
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

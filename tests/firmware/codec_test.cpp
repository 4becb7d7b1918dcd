// The codec driver on the real image: the byte sequences it sends, decoded by the emulated
// codec from the pins, and the settings the codec ends up with.
#include "front/instruments/run_stats.hpp"
#include "harness/board_fixture.hpp"

#include <vector>

using namespace boardtest;
using L3Byte = emu::Codec::L3Byte;

namespace {

// Checks the codec driver from three sides: the L3 bytes a call puts out, the settings the
// emulated codec holds afterwards, and the driver's own record as its reading calls return it. The
// fixture runs sys_init and then uda1341ts_init before each test, so every test starts from an
// initialised codec. Volume runs in opposite directions on the two sides: the driver counts up to
// 0x3F for loudest, while the codec holds an attenuation.
constexpr std::uint32_t UDA_DAC = 1, UDA_ADC = 2, VOL_MED = 0x20;

// The flag tells an address byte from a data byte. In the sequences below 0x16 precedes status and
// power bytes, 0x14 precedes volume, mute and extended register bytes.
L3Byte address(std::uint8_t v) { return {true, v}; }
L3Byte data(std::uint8_t v) { return {false, v}; }

class CodecBoardTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        call("sys_init");
        call("uda1341ts_init");
    }
    // The bytes the codec decodes during one call.
    std::vector<L3Byte> sent_by(const std::string& name, std::initializer_list<std::uint32_t> args) {
        // The byte log already holds what the set-up sent, so its length before the call marks
        // where this call's bytes begin.
        std::size_t before = board->codec.l3_bytes().size();
        call(name, args);
        const auto& all = board->codec.l3_bytes();
        return std::vector<L3Byte>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    }
};

TEST_F(CodecBoardTest, InitSendsTheSetUpSequenceAndLeavesTheCodecReady) {
    // One address can be followed by several data bytes. An extended register takes two: 0xC2
    // carries register number 2 in its low bits and 0xE1 the value 1, hence extended[2] == 0x01
    // below.
    const std::vector<L3Byte> expected = {
        address(0x16), data(0x60), data(0x20),                 // status 0: reset on, then off; 256 fs, IIS
        address(0x14), data(0xC2), data(0xE1),                 // extended register 2: mixer channel 1
        address(0x14), data(0x00),                             // volume 0 dB
        address(0x16), data(0xA1), address(0x16), data(0xA3),  // DAC, then DAC and ADC powered
    };
    const auto& all = board->codec.l3_bytes();
    EXPECT_EQ(std::vector<L3Byte>(all.begin(), all.end()), expected);
    const emu::Codec::Settings& s = board->codec.settings();
    EXPECT_FALSE(s.reset);
    EXPECT_EQ(board->codec.system_clock_fs(), 256u);
    EXPECT_EQ(board->codec.format_name(), "IIS");
    EXPECT_TRUE(s.dac_power && s.adc_power);
    EXPECT_EQ(s.volume, 0u);
    EXPECT_EQ(s.extended[2], 0x01);
    EXPECT_EQ(call("uda1341ts_status", {UDA_ADC}), 1u);
    EXPECT_EQ(call("uda1341ts_status", {UDA_DAC}), 1u);
    EXPECT_EQ(call("uda1341ts_getvol"), 0x3Fu);
}

TEST_F(CodecBoardTest, OperationsSendTheirBytesAndKeepTheirRecord) {
    struct Case {
        const char* operation;
        std::uint32_t argument;
        std::vector<L3Byte> bytes;
        const char* record;  // the reading operation, with argument below
        std::uint32_t record_argument, record_value;
    };
    // The order matters, since all cases share one board and power state carries over: switching
    // the DAC off from 0xA3 gives 0xA2, and on again 0xA3. Volume is sent as 0x3F minus the
    // argument, so 0x20 gives 0x1F; 0x7F is first limited to 0x3F and gives 0x00.
    const Case cases[] = {
        {"uda1341ts_setvol", 0x7F, {address(0x14), data(0x00)}, "uda1341ts_getvol", 0, 63},
        {"uda1341ts_setvol", VOL_MED, {address(0x14), data(0x1F)}, "uda1341ts_getvol", 0, 0x20},
        {"uda1341ts_setvol", 0, {address(0x14), data(0x3F)}, "uda1341ts_getvol", 0, 0},
        {"uda1341ts_off", UDA_DAC, {address(0x16), data(0xA2)}, "uda1341ts_status", UDA_DAC, 0},
        {"uda1341ts_on", UDA_DAC, {address(0x16), data(0xA3)}, "uda1341ts_status", UDA_ADC, 1},
        {"uda1341ts_off", UDA_DAC | UDA_ADC, {address(0x16), data(0xA0)}, "uda1341ts_status", UDA_ADC, 0},
        {"uda1341ts_mute", 2, {address(0x14), data(0x84)}, nullptr, 0, 0},
        {"uda1341ts_mute", 0, {address(0x14), data(0x80)}, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sent_by(c.operation, {c.argument}), c.bytes) << c.operation << "(" << c.argument << ")";
        if (c.record) { EXPECT_EQ(call(c.record, {c.record_argument}), c.record_value) << c.operation; }
    }
    EXPECT_EQ(board->codec.l3_timing_violations(), 0u);
}

TEST_F(CodecBoardTest, MuteAndVolumeReachTheCodecSettings) {
    call("uda1341ts_mute", {1});
    EXPECT_TRUE(board->codec.settings().mute);
    call("uda1341ts_mute", {0});
    EXPECT_FALSE(board->codec.settings().mute);
    call("uda1341ts_setvol", {VOL_MED});
    EXPECT_EQ(board->codec.settings().volume, 0x1Fu);
    // 0x3F - 0x20 = 31 steps of attenuation, at 1 dB a step.
    EXPECT_EQ(emu::board_stats(*board)["codec"]["attenuation_db"], 31.0);
}

}  // namespace

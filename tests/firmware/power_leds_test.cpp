// Clock gating and the LEDs on the real image: CLKCON after each operation, the LED record
// and the port-B pins in step.
#include "harness/board_fixture.hpp"

using namespace boardtest;
using namespace emu::fw;  // the register and memory map, by the firmware's names

namespace {

class PowerTest : public BoardTest {};

TEST_F(PowerTest, OnAndOffSetTheDeviceAndItsCompanionClocks) {
    struct Case {
        const char* operation;
        std::uint32_t device, before, after;
    };
    const Case cases[] = {
        {"power_on", 14, 0, 0x4480},     // IIS: bits 14, 10, 7
        {"power_on", 11, 0, 0x880},      // RTC: bits 11, 7
        {"power_on", 4, 0, 0x10},        // ZDMA alone
        {"power_on", 10, 0, 0x480},      // GPIO
        {"power_on", 7, 0, 0x80},        // BDMA
        {"power_on", 15, 0x123, 0x123},  // out of range: nothing written
        {"power_on", 0, 0x123, 0x123},   // stop, slow-idle and idle bits are not devices
        {"power_off", 2, 0x7FF8, 0x7FF8}, {"power_off", 14, 0x4480, 0x480},  // GPIO still on keeps the bridge clock
        {"power_off", 8, 0x180, 0},        // last device needing the bridge: bit 7 goes too
        {"power_off", 7, 0x7FF8, 0x7F78},  // BDMA itself: bit 7 whatever else is on
        {"power_off", 4, 0x90, 0x80},      // ZDMA does not touch the bridge clock
    };
    for (const Case& c : cases) {
        poke32(CLKCON, c.before);
        call(c.operation, {c.device});
        EXPECT_EQ(peek32(CLKCON), c.after) << c.operation << "(" << c.device << ") on 0x" << std::hex << c.before;
    }
}

TEST_F(PowerTest, StatusReadsTheDeviceBit) {
    poke32(CLKCON, 0x4480);
    EXPECT_EQ(call("power_status", {14}), 1u);
    EXPECT_EQ(call("power_status", {8}), 0u);
    EXPECT_EQ(call("power_status", {40}), 0u);
}

class LedsTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        call("sys_init");
        call("leds_init");
    }
    std::uint32_t pins() { return (peek32(PDATB) >> 9) & 3; }
    std::uint32_t status(std::uint32_t led) { return call("led_status", {led}); }
};

TEST_F(LedsTest, RecordAndPinsStayInStep) {
    EXPECT_EQ(status(1), 0u);
    EXPECT_EQ(status(2), 0u);
    EXPECT_EQ(pins(), 3u) << "both pins high: LEDs dark";

    call("led_on", {3});
    EXPECT_EQ(pins(), 0u);
    EXPECT_EQ(status(2), 1u) << "the right LED reads 1, not 2";
    EXPECT_EQ(status(3), 3u);
    EXPECT_TRUE(board->leds.left() && board->leds.right());

    call("led_off", {1});
    EXPECT_EQ(pins(), 1u);
    EXPECT_EQ(status(3), 2u);

    call("led_toggle", {2});
    call("led_toggle", {2});
    EXPECT_EQ(pins(), 1u) << "toggling twice restores the pin";
    EXPECT_EQ(status(3), 2u) << "and the record";
    EXPECT_EQ(peek32(PDATB) & ~0x600u, 0x1FFu) << "no other port-B bit changes";
}

}  // namespace

// The board's signals through the port pins, on the wired board: each reaches its device only
// while its pins are set to carry it, as the firmware's start-up sets them; one pin set wrong
// and the signal is cut.
#include "board/board.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace emu;

namespace {

using namespace emu::fw;  // the registers at their addresses, by the firmware's names

// The pins as the firmware's start-up and drivers leave them.
constexpr std::uint32_t kPcona = 0xFE & ~0x200u, kPconb = 0x14F, kPconc = 0x5FF555FF, kPcond = 0xAAAA, kPcone = 0x255A9,
                        kPcong = 0xF5FF;

// Each bool method is a probe: it programs its device, sends one signal through the pins and
// returns whether it came out at the far end. All probes share one board and run repeatedly, so
// each clears or rebases what an earlier run left behind.
class PinFunctionsTest : public ::testing::Test {
public:  // the checks are named in the cases' table
    PinFunctionsTest() {
        board.diagnostics.sink = [](const std::string&) {};
        // The low bits select 64 MHz, the clock the UART divisor below relies on.
        write(PLLCON, 0x38021);
        for (auto [reg, value] : {std::pair{PCONA, kPcona},
                                  {PCONB, kPconb},
                                  {PCONC, kPconc},
                                  {PCOND, kPcond},
                                  {PCONE, kPcone},
                                  {PCONG, kPcong}})
            write(reg, value);
        // Every port B latch starts high, so the left LED is off and the L3 mode and clock lines
        // idle high.
        write(PDATB, 0x7FF);
        codec_listener =
            board.codec.add_output_listener([this](Time, AudioFrame, std::uint64_t count) { frames_heard += count; });
        board.uart0.transmitted.connect([this](std::uint8_t byte) { sent.push_back(static_cast<char>(byte)); });
    }
    void write(std::uint32_t address, std::uint32_t value) { board.bus.write(address, value, 4); }
    std::uint32_t read(std::uint32_t address) { return board.bus.read(address, 4); }
    void run_for(Time d) { board.scheduler.run_until(board.now() + d); }

    // The codec hears frames while the interface plays (polling mode, as iis_init sets it).
    bool codec_hears_frames() {
        write(IISPSR, 0x77);
        write(IISMOD, 0xC9);
        write(IISFCON, 0x300);
        // Written last because it starts the interface, which by then has its prescaler, mode and
        // FIFOs. No samples are queued: only the arrival of frames counts, not their content.
        write(IISCON, 3);
        frames_heard = 0;
        run_for(5 * kTicksPerMs);
        // The listener receives frames in runs with a count, so the interface is synced before the
        // total is read.
        board.iis.sync();
        return frames_heard > 0;
    }
    // The panel shows the frame buffer the controller scans (here all black).
    bool panel_shows_the_frame() {
        const std::uint32_t buffer = kFreeBetweenImages.base;
        // 320 x 240 pixels at two a byte make 38400 bytes. Black is used because a blank panel is
        // white, which would hide a cut signal.
        std::memset(board.cpu.host_pointer(buffer, 38400), 0xFF, 38400);
        write(LCDCON2, 0x13CEF);
        write(LCDSADDR1, (2u << 27) | (buffer & 0x0FFFFFFF) >> 1);  // MODESEL 2: 16 greys
        write(LCDSADDR2, 0x20000000 | ((buffer + 38400) & 0x3FFFFF) >> 1);
        write(LCDSADDR3, 0x50);
        write(LCDCON1, 0x1C021);
        // Without this check two blank pictures would compare equal, and the probe would pass with
        // nothing scanned.
        EXPECT_NE(board.lcd.picture(), Picture{}) << "the controller scans the frame";
        return board.panel() == board.lcd.picture();
    }
    bool console_gets_bytes() {
        write(UFCON0, 1);
        write(ULCON0, 3);
        // 64 MHz / 16 / (33 + 1) is about 117.6 kbaud, so a ten-bit character takes some 85 us and
        // fits well within the millisecond run.
        write(UBRDIV0, 33);
        sent.clear();
        write(UTXH0, 'k');
        run_for(kTicksPerMs);
        return sent == "k";
    }
    bool board_gets_typed_bytes() {
        write(UFCON0, 3);  // the receive FIFO emptied
        write(ULCON0, 3);
        write(UBRDIV0, 33);
        board.uart0.send_to_board("z");
        run_for(kTicksPerMs);
        // The low four bits count the bytes waiting. The byte is never read out, so only the FIFO
        // reset above keeps a second run from counting two.
        return (read(UFSTAT0) & 0xF) == 1;
    }
    // One byte clocked over L3 as the firmware's driver does, a microsecond a step.
    bool codec_takes_an_l3_byte() {
        const std::uint64_t before = board.codec.l3_byte_count();
        // Data on PA9 is written before the clock on PB5, so it is already settled when the clock
        // rises. 0x600 keeps PB9 and PB10 high.
        auto lines = [&](bool mode, bool clock, bool data) {
            write(PDATA, data ? 1u << 9 : 0);
            write(PDATB, 0x600 | (mode ? 0x10u : 0) | (clock ? 0x20u : 0));
            run_for(kTicksPerUs);
        };
        const std::uint8_t address = 0x16;
        lines(false, true, false);
        // Bits go lowest first: 0x16 is sent as 0, 1, 1, 0, 1, 0, 0, 0. Each is set with the clock
        // low and held through the rise.
        for (int i = 0; i < 8; ++i) {
            lines(false, false, (address >> i) & 1u);
            lines(false, true, (address >> i) & 1u);
        }
        lines(true, true, false);
        // Both checks are needed: the count shows that a byte was completed, the value that its
        // data bits arrived. The count comes first, so back() is reached only once a byte exists.
        return board.codec.l3_byte_count() == before + 1 &&
               board.codec.l3_bytes().back() == (Codec::L3Byte{true, address});
    }
    bool left_led_lights() {
        // The LED is lit by a low level, so clearing bit 9 turns it on.
        write(PDATB, 0x7FF & ~0x200u);
        return board.leds.left();
    }
    bool key_raises_eint1() {
        board.intc.hold(source::kEint1, false);
        // Drops any request left by an earlier run, so that only this press can set the bit.
        write(I_ISPC, ~0u);
        write(EXTINT, 0x22000220);
        board.keypad.press(5);
        const bool raised = board.intc.pending() & BIT_EINT1;
        // The line must return high, or the next run's press would make no falling edge.
        board.keypad.release(5);
        return raised;
    }

    Board board;
    std::uint64_t frames_heard = 0;
    Connection codec_listener;
    std::string sent;
};

TEST_F(PinFunctionsTest, EachSignalPassesOnlyWithItsPinsInTheirFunction) {
    struct Case {
        const char* what;
        std::uint32_t config;  // the configuration register
        std::uint32_t right, wrong;
        bool (PinFunctionsTest::*passes)();
    };
    // Ports C to E give a pin two bits: 00 input, 01 output, 10 or 11 a function. For PC1, bits
    // 3..2 go from 11 to 01. Ports A and B have one bit a pin, where 0 is an output.
    const Case cases[] = {
        {"IISLRCK (PC0) an input", PCONC, kPconc, kPconc & ~0x3u, &PinFunctionsTest::codec_hears_frames},
        {"IISDO (PC1) an output", PCONC, kPconc, (kPconc & ~0xCu) | 0x4u, &PinFunctionsTest::codec_hears_frames},
        {"IISCLK (PC3) an input", PCONC, kPconc, kPconc & ~0xC0u, &PinFunctionsTest::codec_hears_frames},
        {"CODECLK (PE8) an output", PCONE, kPcone, (kPcone & ~0x30000u) | 0x10000u,
         &PinFunctionsTest::codec_hears_frames},
        {"VD0 (PD0) an output", PCOND, kPcond, 0xAAA9, &PinFunctionsTest::panel_shows_the_frame},
        {"VFRAME (PD7) an input", PCOND, kPcond, 0x2AAA, &PinFunctionsTest::panel_shows_the_frame},
        {"TxD0 (PE1) an output", PCONE, kPcone, (kPcone & ~0xCu) | 0x4u, &PinFunctionsTest::console_gets_bytes},
        {"RxD0 (PE2) an input", PCONE, kPcone, kPcone & ~0x30u, &PinFunctionsTest::board_gets_typed_bytes},
        {"L3CLOCK (PB5) not an output", PCONB, kPconb, kPconb | 0x20u, &PinFunctionsTest::codec_takes_an_l3_byte},
        {"L3DATA (PA9) not an output", PCONA, kPcona, kPcona | 0x200u, &PinFunctionsTest::codec_takes_an_l3_byte},
        {"the left LED's PB9 not an output", PCONB, kPconb, kPconb | 0x200u, &PinFunctionsTest::left_led_lights},
        {"PG1 a plain input, not EINT1", PCONG, kPcong, kPcong & ~0x8u, &PinFunctionsTest::key_raises_eint1},
    };
    for (const Case& c : cases) {
        // The right setting is tried first to prove that the probe works, so a failure after the
        // change comes from that pin alone.
        write(c.config, c.right);
        EXPECT_TRUE((this->*c.passes)()) << c.what << ": set as the firmware sets it, the signal passes";
        write(c.config, c.wrong);
        EXPECT_FALSE((this->*c.passes)()) << c.what << ": the signal is cut";
        // Restored so that the next case, perhaps on another register, again differs by a single
        // pin.
        write(c.config, c.right);
    }
}

TEST_F(PinFunctionsTest, TheKeyDownLineNeedsItsPullUp) {
    write(PUPG, 0x30);  // PG1's pull-up on, as sys_init leaves it
    board.keypad.press(0);
    EXPECT_EQ(read(PDATG) & 2, 0u);
    board.keypad.release(0);
    EXPECT_EQ(read(PDATG) & 2, 2u) << "the pull-up brings the released line back up";
    // A set bit turns a pull-up off: 0x32 differs from 0x30 only in bit 1, PG1's.
    write(PUPG, 0x32);
    board.keypad.press(0);
    board.keypad.release(0);
    EXPECT_EQ(read(PDATG) & 2, 0u) << "without it nothing does: the line stays low, a key seems down";
}

}  // namespace

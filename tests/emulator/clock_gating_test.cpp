// CLKCON's gates on the wired board: a block whose clock is off does not run (no IIS frames,
// no DMA transfer, no UART shifting, no timer counting, no LCD scan), and an access to its
// registers is refused and reported once with the register and the gate.
#include "register_access.hpp"

#include "board/board.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace emu;

namespace {

using namespace emu::fw;  // the registers at their addresses, by the firmware's names
// Bits 3 to 14 set, so every gate is open. Bits 0 to 2 stay clear, among them bit 2, which asks
// for idle mode and is no clock.
constexpr std::uint32_t kAllClocks = 0x7FF8;

// No program is loaded: the tests write registers through the bus and move the scheduler on
// themselves. The constructor sets 64 MHz first, since the timer and baud rate figures below are
// worked out from it.
class ClockGatingTest : public ::testing::Test {
protected:
    ClockGatingTest() {
        board.diagnostics.sink = [this](const std::string& line) { lines.push_back(line); };
        write(PLLCON, 0x38021);  // 64 MHz
        // Two bits a pin: 0x28 holds 2 in bits 2-3 for PE1 and 2 in bits 4-5 for PE2.
        write(PCONE, 0x28);      // PE1 TxD0, PE2 RxD0
    }
    void write(std::uint32_t address, std::uint32_t value) { board.bus.write(address, value, 4); }
    std::uint32_t read(std::uint32_t address) { return board.bus.read(address, 4); }
    // Reads CLKCON back and changes one bit, so the other clocks keep the state earlier calls gave
    // them.
    void gate(unsigned bit, bool on) {
        const std::uint32_t clkcon = read(CLKCON);
        write(CLKCON, on ? clkcon | 1u << bit : clkcon & ~(1u << bit));
    }
    void run_for(Time d) { board.scheduler.run_until(board.now() + d); }  // the devices alone, no program

    Board board;
    std::vector<std::string> lines;
};

TEST_F(ClockGatingTest, AGatedBlockTakesNoWriteAndReportsTheFirstAccessOfEachStop) {
    struct Case {
        unsigned bit;
        std::uint32_t address;
        const char* name;
        const char* gate;
    };
    const Case cases[] = {
        {3, TCFG0, "TCFG0", "the TIMER clock (CLKCON bit 3)"},
        {6, LCDCON2, "LCDCON2", "the LCD clock (CLKCON bit 6)"},
        {7, BDISRC0, "BDISRC0", "the BDMA clock (CLKCON bit 7)"},
        {8, UBRDIV0, "UBRDIV0", "the UART0 clock (CLKCON bit 8)"},
        {10, PUPC, "PUPC", "the GPIO clock (CLKCON bit 10)"},
        {11, TICNT, "TICNT", "the RTC clock (CLKCON bit 11)"},
        {14, IISPSR, "IISPSR", "the IIS clock (CLKCON bit 14)"},
    };
    for (const Case& c : cases) {
        // A new board for each case starts the refusal count at zero, so the 1 and 2 expected
        // below belong to this register alone.
        Board b;
        std::vector<std::string> reports;
        b.diagnostics.sink = [&](const std::string& line) {
            if (line.find("clock is off") != std::string::npos) reports.push_back(line);
        };
        b.bus.write(c.address, 0x21, 4);
        b.bus.write(CLKCON, kAllClocks & ~(1u << c.bit), 4);
        b.bus.write(c.address, 0x17, 4);
        EXPECT_EQ(b.bus.read(c.address, 4), 0x21u)
            << c.name << ": the write was not taken in, the read gives what it held";
        // The third access of this stop, after a write and a read: the count must still be 1.
        b.bus.write(c.address, 0x17, 4);
        EXPECT_EQ(b.diagnostics.refused_count(Refusal::ClockOff), 1u) << c.name << ": reported once a stop";
        ASSERT_EQ(reports.size(), 1u) << c.name;
        EXPECT_NE(reports[0].find(c.name), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find(c.gate), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find("has no effect"), std::string::npos) << reports[0];

        b.bus.write(CLKCON, kAllClocks, 4);
        b.bus.write(c.address, 0x17, 4);
        EXPECT_EQ(b.bus.read(c.address, 4), 0x17u) << c.name << ": clocked again, it takes writes";
        // The clock ran in between, so this is a second stop, and a read alone is enough to have
        // it reported.
        b.bus.write(CLKCON, kAllClocks & ~(1u << c.bit), 4);
        b.bus.read(c.address, 4);
        EXPECT_EQ(b.diagnostics.refused_count(Refusal::ClockOff), 2u) << c.name << ": a new stop is reported anew";
    }
}

TEST_F(ClockGatingTest, AGatedReadHasNoEffect) {
    write(UFCON0, 1);
    write(UBRDIV0, 33);
    board.uart0.send_to_board("ab");
    // A millisecond is about 117 bit times at this rate, ample for both bytes to reach the FIFO
    // before the gate closes.
    run_for(kTicksPerMs);
    gate(8, false);
    EXPECT_EQ(read(URXH0), static_cast<std::uint32_t>('a'));
    EXPECT_EQ(read(URXH0), static_cast<std::uint32_t>('a')) << "an unclocked FIFO does not pop";
    gate(8, true);
    // Read with the clock back on. The low four bits count the bytes waiting, so 2 means neither
    // read above took one.
    EXPECT_EQ(read(UFSTAT0) & 0xF, 2u);
}

TEST_F(ClockGatingTest, GatedTimersHoldTheirCountAndRaiseNothing) {
    write(TCFG0, 0);
    write(TCFG1, 0);  // 32 MHz
    write(TCNTB0, 64000);
    // Bit 1 loads the counter from TCNTB0; the second write clears it and sets bit 0 to start. Bit
    // 3, in both, is the auto-reload.
    write(TCON, 0xA);
    write(TCON, 0x9);  // auto-reload, 2 ms a period
    run_for(kTicksPerMs);
    const std::uint32_t count = board.timers.count(0);
    EXPECT_NEAR(count, 32000, 10);
    gate(3, false);
    // Five whole periods for a running timer, so one that ignored the gate would show expiries.
    run_for(10 * kTicksPerMs);
    EXPECT_EQ(board.timers.count(0), count) << "no timer counts while its clock is off";
    EXPECT_EQ(board.timers.expiries(0), 0u);
    gate(3, true);
    // The 1 ms counted before the stop and this one make up the 2 ms period, hence exactly one
    // expiry.
    run_for(kTicksPerMs);
    EXPECT_EQ(board.timers.expiries(0), 1u) << "it counts on from where it stood";
}

TEST_F(ClockGatingTest, AGatedUartShiftsNothingAndLosesWhatArrives) {
    std::string sent;
    // Declared after `sent`, so it is destroyed before the string its callback appends to.
    const Connection listening =
        board.uart0.transmitted.listen([&](std::uint8_t byte) { sent.push_back(static_cast<char>(byte)); });
    write(UFCON0, 1);
    write(ULCON0, 3);
    write(UBRDIV0, 33);  // 10 bits at 117,647 bit/s: 85 us a byte
    write(UTXH0, 'x');
    // Stops the clock inside the frame: 40 of its 85 us are gone and 45 are left. After the
    // restart, 40 us more makes 80, too few, and the last 10 makes 90, past the end.
    run_for(40 * kTicksPerUs);
    gate(8, false);
    board.uart0.send_to_board("lost");
    // Four bytes need about 340 us, so they have come and gone long before the clock returns.
    run_for(5 * kTicksPerMs);
    EXPECT_EQ(sent, "") << "the byte on its way out waits";
    gate(8, true);
    run_for(40 * kTicksPerUs);
    EXPECT_EQ(sent, "") << "with the rest of its frame still to go";
    run_for(10 * kTicksPerUs);
    EXPECT_EQ(sent, "x");
    EXPECT_EQ(board.uart0.rx_bytes(), 0u) << "nothing sampled the line while the clock was off";
}

TEST_F(ClockGatingTest, NoFramesAndNoDmaWhileTheirClocksAreOff) {
    const std::uint32_t buffer = kFreeBetweenImages.base;
    // 400 samples of 16 bits are 800 bytes, or 200 stereo frames: long enough that the transfer is
    // still under way when the interface's clock is stopped below.
    std::vector<std::int16_t> samples(400, 1000);
    std::memcpy(board.cpu.host_pointer(buffer, 800), samples.data(), 800);
    write(IISPSR, 0x77);
    write(IISMOD, 0x89);
    write(BDISRC0, buffer | 0x50000000);
    write(BDIDES0, 0x70000000 | IISFIF);
    write(BDICNT0, 800 | 0x44D00000);  // interrupt when done
    write(INTMSK, 0);
    // Stopped only after the DMA's registers are set: with the gate off those writes would be
    // refused, and the last check of this test expects no refusal at all.
    gate(7, false);  // the bridge DMA's clock off
    write(IISFCON, 0xA00);
    write(IISCON, 0x23);
    const Time period = board.iis.frame_period();
    run_for(50 * period);
    board.iis.sync();
    EXPECT_EQ(board.bdma.channel(0).items, 0u) << "no transfer without the DMA's clock";
    EXPECT_EQ(board.iis.frames(), 0u);
    gate(7, true);
    run_for(50 * period);
    board.iis.sync();
    EXPECT_GT(board.iis.frames(), 40u) << "the request that waited is served";

    gate(14, false);  // the interface's clock off
    const std::uint64_t frames = board.iis.frames(), items = board.bdma.channel(0).items;
    // As many periods as the whole buffer has frames: if the interface still ran, the roughly 150
    // left would go out and the DMA would finish.
    run_for(200 * period);
    board.iis.sync();
    EXPECT_EQ(board.iis.frames(), frames) << "no frame leaves a gated interface";
    EXPECT_EQ(board.bdma.channel(0).items, items) << "and it asks for no data";
    EXPECT_EQ(board.intc.pending() & BIT_BDMA0, 0u) << "nor does the count complete";
    gate(14, true);
    run_for(200 * period);
    EXPECT_NE(board.intc.pending() & BIT_BDMA0, 0u);
    EXPECT_EQ(board.diagnostics.refused_count(), 0u) << "switching clocks touches no gated register";
}

}  // namespace

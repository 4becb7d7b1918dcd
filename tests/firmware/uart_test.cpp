// The serial console on the real image: number output, line input and its arithmetic, long
// lines, the receive FIFO.
#include "harness/board_fixture.hpp"

using namespace boardtest;

namespace {

class UartTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        call("sys_init");
        run_for(100 * emu::kTicksPerMs);
        take_serial();
    }
    std::string sent_by(const char* operation, std::uint32_t arg) {
        call(operation, {arg});
        run_for(5 * emu::kTicksPerMs);
        return take_serial();
    }
    // Types `line` into the receiver and reads it back through `operation`.
    std::uint32_t read_line(const char* operation, const std::string& line) {
        board->uart0.send_to_board(line);
        return call(operation, {}, 2 * emu::kTicksPerSecond);
    }
};

TEST_F(UartTest, PutintAndPuthexWriteTheNumberAlone) {
    struct Case {
        const char* operation;
        std::uint32_t value;
        const char* text;
    };
    const Case cases[] = {
        {"uart0_putint", 0, "0"},
        {"uart0_putint", 0x80000000u, "-2147483648"},
        {"uart0_putint", 2147483647, "2147483647"},
        {"uart0_putint", static_cast<std::uint32_t>(-10), "-10"},
        {"uart0_puthex", 0, "0"},
        {"uart0_puthex", 0xFFFFFFFFu, "ffffffff"},
        {"uart0_puthex", 0x1A, "1a"},
    };
    for (const Case& c : cases) EXPECT_EQ(sent_by(c.operation, c.value), c.text) << c.operation << " " << c.value;
    call("uart0_puts", {scratch_string("\n")});
    run_for(emu::kTicksPerMs);
    EXPECT_EQ(take_serial(), "\n");
}

TEST_F(UartTest, GetintAndGethexFollowTheirArithmetic) {
    struct Case {
        const char* operation;
        const char* line;
        std::int32_t value;
    };
    const Case cases[] = {
        {"uart0_getint", "-5\n", -5},        {"uart0_getint", "258\n", 258},
        {"uart0_getint", "2\r\n", -15},  // a carriage return counts as 13 - 48
        {"uart0_getint", "12\r\n", 85},      {"uart0_getint", "\n", 0},
        {"uart0_getint", "-\n", 0},          {"uart0_getint", "+5\n", -45},
        {"uart0_getint", "4294967297\n", 1},  // wraps modulo 2^32
        {"uart0_gethex", "ff\n", 255},       {"uart0_gethex", "FF\n", 255},
        {"uart0_gethex", "0x10\n", 0x4810},  {"uart0_gethex", "123456789\n", 0x23456789},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<std::int32_t>(read_line(c.operation, c.line)), c.value)
            << c.operation << " \"" << c.line << "\"";
}

TEST_F(UartTest, LongLinesStayInTheBufferAndTheDialogueStaysInStep) {
    // 300 digits: only the first 255 are kept (the rest is dropped up to the line feed), and
    // the next line is read on its own.
    std::uint32_t canary_at = emu::BootStacks::kSvc;  // the caller's frame starts here
    poke32(canary_at, 0x5AFE5AFE);
    std::string line(300, '1');
    std::uint32_t first = read_line("uart0_getint", line + "\n");
    std::uint32_t expected = 0;
    for (int i = 0; i < 255; ++i) expected = expected * 10 + 1;
    EXPECT_EQ(first, expected);
    EXPECT_EQ(read_line("uart0_getint", "7\n"), 7u);
    EXPECT_EQ(peek32(canary_at), 0x5AFE5AFEu) << "nothing above the caller's frame was written";

    std::uint32_t buffer = scratch(300);
    poke8(buffer + 256, 0xA5);
    board->uart0.send_to_board(line + "\n");
    call("uart0_gets", {buffer}, 2 * emu::kTicksPerSecond);
    EXPECT_EQ(peek8(buffer + 254), '1');
    EXPECT_EQ(peek8(buffer + 255), 0) << "terminated after 255 characters";
    EXPECT_EQ(peek8(buffer + 256), 0xA5) << "nothing written past the 256-byte line";
}

TEST_F(UartTest, GetcharTakesTheOldestOfAFullFifo) {
    board->uart0.send_to_board("ABCDEFGHIJKLMNOP");
    run_for(5 * emu::kTicksPerMs);  // 16 bytes arrive; the FIFO reports full with a count of 0
    EXPECT_EQ(peek32(emu::fw::UFSTAT0) & 0x10F, 0x100u);
    EXPECT_EQ(call("uart0_getchar"), static_cast<std::uint32_t>('A'));
}

}  // namespace

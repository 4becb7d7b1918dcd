// The keypad alone: the matrix as the address lines select its rows, the key-down line and its
// EINT1 edge, bank 3's chip select, contact bounce, and the script commands that drive it.
#include "register_access.hpp"

#include "board/board.hpp"
#include "board/keypad.hpp"
#include "core/scheduler.hpp"
#include "front/control/keypad_commands.hpp"
#include "front/control/script.hpp"
#include "soc/interrupt_controller.hpp"
#include "soc/io_ports.hpp"

#include <gtest/gtest.h>

using namespace emu;

namespace {

constexpr unsigned kEint1 = source::kEint1;

class KeypadTest : public ::testing::Test {
protected:
    KeypadTest() {
        diagnostics.sink = [](const std::string&) {};
        // The board's wiring: the chip select on PB8, the key-down line into GPG1 (EINT1).
        keypad.chip_selected.connect([this] { return (ports.configuration(Port::B) >> 8 & 1u) != 0; });
        keypad.key_down_changed.connect([this](bool high) { ports.pull_low(Port::G, 1, !high); });
        ports.external_interrupt.connect([this](unsigned line) { intc.raise(source::kEint0 - line); });
        modeltest::set(ports, "PCONB", 0x14F);        // PB8 is nGCS3
        modeltest::set(ports, "PCONG", 0xF5FF);       // GPG1 is EINT1
        modeltest::set(ports, "EXTINT", 0x22000220);  // EINT1 on a falling edge
    }
    std::uint32_t row(std::uint32_t offset, unsigned size = 1) {
        Time stable = kNever;
        return keypad.read(offset, size, stable);
    }

    Scheduler scheduler;
    Diagnostics diagnostics;
    InterruptController intc{diagnostics};
    IoPorts ports{diagnostics};
    Keypad keypad{scheduler, diagnostics};
};

TEST_F(KeypadTest, AddressLinesSelectRowsAndClosedContactsReadLow) {
    struct Case {
        std::vector<unsigned> keys;
        std::uint32_t offset;
        std::uint32_t value;
    };
    const Case cases[] = {
        {{}, 0x1C, 0xFF},         {{0x0}, 0x1C, 0xF7},  // row A1, the first key in bit 3
        {{0x3}, 0xFD, 0xFE},                            // the status offset of the same row
        {{0x2, 0x3}, 0x1C, 0xFC}, {{0x6}, 0xFB, 0xFD},  // row A2: key 6 in bit 1
        {{0x6}, 0x1C, 0xFF},                            // another row does not see it
        {{0xB}, 0x16, 0xFE},      {{0xC, 0xF}, 0x0E, 0xF6},
        {{0x0, 0x5}, 0x00, 0xF3},  // every line low: the rows are wired together
        {{0x0, 0x5}, 0x1E, 0xFF},  // no line low: no row
    };
    for (const Case& c : cases) {
        for (unsigned k : c.keys) keypad.press(k);
        EXPECT_EQ(row(c.offset), c.value) << "offset 0x" << std::hex << c.offset;
        for (unsigned k : c.keys) keypad.release(k);
    }
}

TEST_F(KeypadTest, KeyDownLineIsLowWhileAnyKeyIsDownAndItsFallRaisesEint1) {
    EXPECT_TRUE(ports.level(Port::G, 1));
    keypad.press(0x4);
    EXPECT_FALSE(ports.level(Port::G, 1));
    EXPECT_EQ(intc.pending(), 1u << kEint1);
    modeltest::set(intc, "I_ISPC", ~0u);
    keypad.press(0x9);  // a second key: the line is low already, no new edge
    keypad.release(0x4);
    EXPECT_FALSE(ports.level(Port::G, 1));
    keypad.release(0x9);
    EXPECT_TRUE(ports.level(Port::G, 1));
    EXPECT_EQ(intc.pending(), 0u);
}

TEST_F(KeypadTest, ABounceChattersForItsDurationAndEndsOpen) {
    keypad.bounce(0x7, 5 * kTicksPerMs);
    unsigned falls = 0;
    bool level = ports.level(Port::G, 1);
    bool seen_key = false;
    for (Time t = 0; t <= 6 * kTicksPerMs; t += 50 * kTicksPerUs) {
        scheduler.run_until(t);
        bool now = ports.level(Port::G, 1);
        if (level && !now) ++falls;
        if (!now) seen_key |= row(0x1A) == 0xFE;
        level = now;
    }
    EXPECT_GE(falls, 4u) << "the line chatters";
    EXPECT_TRUE(seen_key) << "the matrix shows the key while its contact is closed";
    EXPECT_TRUE(ports.level(Port::G, 1)) << "and ends open";
    EXPECT_EQ(row(0x1A), 0xFFu);
}

TEST_F(KeypadTest, BankThreeAnswersOnlyBytesAndOnlyWithItsChipSelect) {
    keypad.press(0x0);
    EXPECT_EQ(row(0x1C, 4), 0u) << "an 8-bit bank: a word read is refused";
    EXPECT_EQ(diagnostics.refused_count(Refusal::WrongWidth), 1u);
    keypad.write(0x1C, 0, 1);
    EXPECT_EQ(diagnostics.refused_count(Refusal::ReadOnly), 1u) << "the rows cannot be written";
    modeltest::set(ports, "PCONB", 0x04F);  // PB8 an output: bank 3 not selected
    EXPECT_EQ(row(0x1C), 0u);
    EXPECT_EQ(diagnostics.refused_count(Refusal::Unimplemented), 1u) << "nothing answers";
    ASSERT_EQ(diagnostics.warnings().size(), 1u);
    EXPECT_NE(diagnostics.warnings()[0].find("PB8"), std::string::npos);
}

TEST_F(KeypadTest, ParsesTheKeysOfThePad) {
    EXPECT_EQ(Keypad::parse_key("0"), 0u);
    EXPECT_EQ(Keypad::parse_key("9"), 9u);
    EXPECT_EQ(Keypad::parse_key("A"), 0xAu);
    EXPECT_EQ(Keypad::parse_key("f"), 0xFu);
    for (const char* bad : {"G", "10", "", "-"}) EXPECT_FALSE(Keypad::parse_key(bad)) << bad;
}

// The commands on a board whose processor is parked: only the devices run.
struct ScriptCase {
    const char* script;
    ScriptRunner::Result result;
    Time ends_at;
};

TEST(KeypadCommands, PressHoldsForItsTimeAndMistakesAreUsageErrors) {
    const ScriptCase cases[] = {
        {"press 5\n", ScriptRunner::Result::Finished, 120 * kTicksPerMs},
        {"press A 2s\n", ScriptRunner::Result::Finished, 2 * kTicksPerSecond},
        {"hold 3\nwait 50ms\nrelease 3\n", ScriptRunner::Result::Finished, 50 * kTicksPerMs},
        {"bounce 7 10ms\n", ScriptRunner::Result::Finished, 10 * kTicksPerMs},
        {"press G\n", ScriptRunner::Result::BadUsage, 0},
        {"press 5 soon\n", ScriptRunner::Result::BadUsage, 0},
        {"release 4\n", ScriptRunner::Result::BadUsage, 0},
        {"hold 4\nhold 4\n", ScriptRunner::Result::BadUsage, 0},
        {"bounce 7\n", ScriptRunner::Result::BadUsage, 0},
    };
    for (const ScriptCase& c : cases) {
        Board board;
        board.diagnostics.sink = [](const std::string&) {};
        board.cpu.set_pc(kHaltAddress);
        modeltest::set(board.ports, "PCONG", 0xF5FF);
        modeltest::set(board.ports, "EXTINT", 0x22000220);
        ScriptRunner runner(board, "keys.txt", parse_script(c.script, "keys.txt"));
        add_keypad_commands(runner);
        EXPECT_EQ(runner.run(kNever), c.result) << c.script << runner.failure();
        if (c.result != ScriptRunner::Result::Finished) {
            EXPECT_NE(runner.failure().find("keys.txt:"), std::string::npos) << runner.failure();
            continue;
        }
        EXPECT_EQ(board.now(), c.ends_at) << c.script;
        EXPECT_TRUE(board.ports.level(Port::G, 1)) << c.script << ": every key is up at the end";
        EXPECT_TRUE(board.intc.pending() & (1u << kEint1)) << c.script << ": the press was seen";
    }
}

}  // namespace

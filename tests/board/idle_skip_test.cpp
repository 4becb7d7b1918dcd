// Skipping idle polling loops and counting software delays is a speed-up only: the kiosk run
// with it and without it must be the same run, seen from outside (serial line, screen, sound,
// each at its virtual time) and counted inside (instructions accounted): from the welcome
// through an administration session on the console (its keys and the key-release delays, a
// wrong option's pause, the clock set) to a picture and its narration.
#include "harness/board_fixture.hpp"
#include "front/rtc_battery.hpp"

#include <tuple>
#include <vector>

using namespace boardtest;

namespace {

struct Observed {
    std::string serial;
    std::vector<std::tuple<emu::Time, std::int16_t, std::int16_t, std::uint64_t>> audio;
    std::vector<std::vector<std::uint8_t>> screens;  // the frame buffer every half second
    std::uint64_t instructions = 0;
    emu::Time end = 0;
    bool operator==(const Observed&) const = default;
};

class IdleSkipTest : public BoardTest {
protected:
    void SetUp() override {}

    // Boot, the welcome, the console, the Spanish menu, the first picture and its narration.
    Observed run_kiosk(bool idle_skip) {
        emu::BoardOptions options;
        options.idle_skip = idle_skip;
        start(true, options);
        board->rtc.set_counters(*emu::parse_rtc_date_time("2026-12-22T10:04:58"));
        Observed seen;
        board->uart0.transmitted.connect([&](std::uint8_t byte) { seen.serial.push_back(static_cast<char>(byte)); });
        board->codec.add_output_listener([&](emu::Time first, emu::AudioFrame f, std::uint64_t count) {
            seen.audio.emplace_back(first, f.left, f.right, count);
        });
        const std::uint32_t buffer = symbol("lcd_buffer");
        auto run = [&](emu::Time duration) {
            for (emu::Time step = 500 * emu::kTicksPerMs; duration >= step; duration -= step) {
                run_for(step);
                const std::uint8_t* fb = board->cpu.host_pointer(buffer, 38400);
                seen.screens.emplace_back(fb, fb + 38400);
            }
        };
        auto press = [&](unsigned key) {
            board->keypad.press(key);
            run_for(150 * emu::kTicksPerMs);
            board->keypad.release(key);
        };
        auto type = [&](const std::string& line) {
            board->uart0.send_to_board(line);
            run(500 * emu::kTicksPerMs);
        };
        run(9 * emu::kTicksPerSecond);
        press(0xC);
        run(500 * emu::kTicksPerMs);
        for (const char* line : {"2\n", "3\n", "7\n", "3\n", "6\n", "9\n", "1\n", "31\n", "12\n", "13\n", "23\n",
                                 "59\n", "50\n", "4\n"})
            type(line);
        run(9 * emu::kTicksPerSecond);
        press(0);
        run(500 * emu::kTicksPerMs);
        press(0);
        run(1500 * emu::kTicksPerMs);
        board->iis.sync();
        seen.instructions = board->cpu.instructions();
        seen.end = board->now();
        EXPECT_EQ(board->diagnostics.unimplemented_count(), 0u);
        EXPECT_EQ(board->diagnostics.misaligned_count(), 0u);
        if (idle_skip) EXPECT_GT(board->cpu.skipped_instructions(), seen.instructions / 2) << "most of the run is idle polling";
        else EXPECT_EQ(board->cpu.skipped_instructions(), 0u);
        return seen;
    }
};

TEST_F(IdleSkipTest, TheKioskRunsTheSameWithAndWithoutSkipping) {
    Observed skipped = run_kiosk(true);
    Observed full = run_kiosk(false);
    EXPECT_EQ(skipped.serial, full.serial);
    EXPECT_EQ(skipped.audio.size(), full.audio.size());
    EXPECT_TRUE(skipped.audio == full.audio) << "the codec's output differs";
    ASSERT_EQ(skipped.screens.size(), full.screens.size());
    for (std::size_t i = 0; i < skipped.screens.size(); ++i)
        EXPECT_TRUE(skipped.screens[i] == full.screens[i]) << "the frame buffer differs at " << (i + 1) * 0.5 << " s";
    EXPECT_EQ(skipped.instructions, full.instructions);
    EXPECT_EQ(skipped.end, full.end);
    EXPECT_GT(full.audio.size(), 0u) << "the run spoke";
    EXPECT_NE(full.serial.find("Introduzca nueva fecha"), std::string::npos) << "the console answered";
}

}  // namespace

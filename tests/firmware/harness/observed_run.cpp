#include "harness/observed_run.hpp"

#include "front/host/rtc_battery.hpp"

namespace boardtest {

ObservedRun ObservedRunTest::run_kiosk(From from, const emu::BoardOptions& options, bool console) {
    if (from == From::Flash) start_from_flash(options);
    else start(true, options);
    board->rtc.set_counters(*emu::parse_rtc_date_time("2026-12-22T10:04:58"));
    ObservedRun seen;
    // Both end with this run: the board stays with the fixture, `seen` goes back to the caller.
    const emu::Connection serial_listener =
        board->uart0.transmitted.listen([&](std::uint8_t byte) { seen.serial.push_back(static_cast<char>(byte)); });
    const emu::Connection codec_listener =
        board->codec.add_output_listener([&](emu::Time first, emu::AudioFrame f, std::uint64_t count) {
            seen.audio.emplace_back(first - main_at, f.left, f.right, count);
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
    run(9 * emu::kTicksPerSecond);
    if (console) {
        press(0xC);
        run(500 * emu::kTicksPerMs);
        for (const char* line :
             {"2\n", "3\n", "7\n", "3\n", "6\n", "9\n", "1\n", "31\n", "12\n", "13\n", "23\n", "59\n", "50\n", "4\n"}) {
            board->uart0.send_to_board(line);
            run(500 * emu::kTicksPerMs);
        }
        run(9 * emu::kTicksPerSecond);
    }
    press(0);
    run(500 * emu::kTicksPerMs);
    press(0);
    run(1500 * emu::kTicksPerMs);
    board->iis.sync();
    seen.instructions = board->cpu.instructions() - instructions_to_main;
    seen.end = board->now() - main_at;
    EXPECT_EQ(board->diagnostics.unimplemented_count(), 0u);
    EXPECT_EQ(board->diagnostics.misaligned_count(), 0u);
    return seen;
}

void ObservedRunTest::expect_same_run(const ObservedRun& a, const ObservedRun& b, std::uint64_t slack) {
    EXPECT_EQ(a.serial, b.serial);
    EXPECT_EQ(a.audio.size(), b.audio.size());
    EXPECT_TRUE(a.audio == b.audio) << "the codec's output differs";
    ASSERT_EQ(a.screens.size(), b.screens.size());
    for (std::size_t i = 0; i < a.screens.size(); ++i)
        EXPECT_TRUE(a.screens[i] == b.screens[i]) << "the frame buffer differs at " << (i + 1) * 0.5 << " s";
    const auto apart = [](auto x, auto y) { return x > y ? x - y : y - x; };
    EXPECT_LE(apart(a.instructions, b.instructions), slack)
        << a.instructions << " and " << b.instructions << " instructions";
    EXPECT_LE(apart(a.end, b.end), slack * 4 * emu::kTicksPerSecond / 64'000'000)
        << "the runs ended " << emu::format_duration(apart(a.end, b.end)) << " apart";
    EXPECT_GT(a.audio.size(), 0u) << "the run spoke";
    EXPECT_NE(a.serial, "") << "the banner was sent";
}

}  // namespace boardtest

// The window's reset: a fresh board with the same image and media, the clock going on.
#include "front/board_setup.hpp"
#include "front/elf_file.hpp"
#include "front/rtc_battery.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace emu;

TEST(Reset, TheClockCarriesOverAndTheFlagsStartAgain) {
    BoardSetup setup{{}, read_elf(std::string(KIOSK_IMAGE_DIR) + "/kiosk.elf"), {}};
    auto flag = setup.image.symbol("pikachu");
    if (!flag) GTEST_SKIP() << "the image has no visibility flags yet (the kiosk application)";
    std::unique_ptr<Board> board = load_board(setup);
    board->rtc.set_counters(*parse_rtc_date_time("2024-02-29T23:59:58"));
    board->boot();
    board->run_for(2 * kTicksPerSecond + 300 * kTicksPerMs);
    std::uint8_t* before = board->cpu.host_pointer(*flag, 1);
    std::uint8_t shown = *before;
    *before = static_cast<std::uint8_t>(!shown);  // the administrator toggled picture 1

    std::unique_ptr<Board> fresh = reset_board(*board, setup);
    EXPECT_EQ(fresh->now(), 0u);
    EXPECT_EQ(fresh->rtc.date_time(), "2024-03-01T00:00:00");
    EXPECT_EQ(fresh->rtc.counters(), board->rtc.counters());
    EXPECT_EQ(*fresh->cpu.host_pointer(*flag, 1), shown) << "the flag is back to its image value";
    EXPECT_EQ(fresh->cpu.pc(), setup.image.entry());
    // Each next second comes as soon as it would have without the reset.
    for (int step = 1; step <= 8; ++step) {
        board->run_for(250 * kTicksPerMs);
        fresh->run_for(250 * kTicksPerMs);
        EXPECT_EQ(fresh->rtc.date_time(), board->rtc.date_time()) << step * 250 << " ms after the reset";
    }
}

}  // namespace

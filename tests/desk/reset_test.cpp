// The window's reset: a fresh board booting from the same flash image, the clock going on.
#include "front/app/board_setup.hpp"
#include "front/files/elf_file.hpp"
#include "front/files/flash_file.hpp"
#include "front/host/rtc_battery.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace emu;

// Two boards with the same inputs run the same run: one goes on as the reference while the
// other is reset at the same moment.
TEST(Reset, TheClockCarriesOverAndTheFlagsStartAgain) {
    BoardSetup setup;
    setup.options.start = Start::Reset;
    setup.flash = read_flash_image(std::string(KIOSK_IMAGE_DIR) + "/flash.bin");
    setup.image = read_elf(std::string(KIOSK_IMAGE_DIR) + "/kiosk.elf");
    auto flag = setup.image->symbol("pikachu");
    if (!flag) GTEST_SKIP() << "the image has no visibility flags yet (the kiosk application)";
    auto start = [&] {
        std::unique_ptr<Board> board = load_board(setup);
        board->rtc.set_counters(*parse_rtc_date_time("2024-02-29T23:59:58"));
        board->boot();
        board->run_for(2 * kTicksPerSecond + 300 * kTicksPerMs);
        return board;
    };
    std::unique_ptr<Board> reference = start(), board = start();
    std::uint8_t* before = board->cpu.host_pointer(*flag, 1);
    std::uint8_t shown = *before;
    *before = static_cast<std::uint8_t>(!shown);  // the administrator toggled picture 1

    reset_board(board, setup);
    EXPECT_EQ(board->now(), 0u);
    EXPECT_EQ(board->rtc.date_time(), "2024-03-01T00:00:00");
    EXPECT_EQ(board->rtc.counters(), reference->rtc.counters());
    EXPECT_EQ(board->cpu.pc(), 0u) << "at the reset vector";
    // Each next second comes as soon as it would have without the reset.
    for (int step = 1; step <= 8; ++step) {
        reference->run_for(250 * kTicksPerMs);
        board->run_for(250 * kTicksPerMs);
        EXPECT_EQ(board->rtc.date_time(), reference->rtc.date_time()) << step * 250 << " ms after the reset";
    }
    EXPECT_EQ(*board->cpu.host_pointer(*flag, 1), shown) << "the boot program loaded the flag's image value again";
}

}  // namespace

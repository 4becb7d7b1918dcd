// The board as a museum switches it on: the boot program in the flash unpacks the kiosk, its
// pictures and its syllable bank, and from main the kiosk runs exactly as after a direct start.
// A damaged flash image stops the boot with the piece named on UART0 and its blink code on the
// LEDs, never with a jump into what the loader left.
#include "blink_watch.hpp"
#include "harness/observed_run.hpp"

#include "front/files/flash_file.hpp"
#include "front/host/rtc_battery.hpp"

#include <cstring>
#include <functional>

// Last: the firmware's headers define the register names as macros.
#include "boot_memory.h"
#include "crc32.h"
#include "flash_layout.h"

using namespace boardtest;

namespace {

class FlashBootTest : public ObservedRunTest {};

TEST_F(FlashBootTest, TheKioskRunsFromMainAsAfterTheDirectStart) {
    const ObservedRun direct = run_kiosk(From::Main);
    const ObservedRun booted = run_kiosk(From::Flash);
    expect_same_run(booted, direct, 64);
}

TEST_F(FlashBootTest, TheBootProgramReportsEachPieceAndTouchesNothingItShouldNot) {
    start_at_reset();
    board->rtc.set_counters(*emu::parse_rtc_date_time("2026-12-22T10:04:58"));  // on its battery
    run_to_main();
    EXPECT_EQ(board->rtc.date_time(), emu::format_rtc_date_time(*emu::parse_rtc_date_time("2026-12-22T10:04:59")))
        << "the clock runs on through the boot, never reset";
    const std::string boot = take_serial();
    for (const char* line : {"ViRo boot: loading the flash image\n", "  kiosk.elf: ", "  mapa.bmp: 38518 bytes at ",
                             "  syllables.bin: 5963776 bytes at ", "ViRo boot: 7 pieces checked, starting the kiosk\n"})
        EXPECT_NE(boot.find(line), std::string::npos) << line << " in:\n" << boot;
    EXPECT_EQ(board->cpu.cpsr() & 0xFF, 0xD3u) << "main is entered in supervisor mode, IRQ and FIQ masked";
    EXPECT_EQ(board->cpu.reg(emu::Reg::Sp), static_cast<std::uint32_t>(BOOT_STACK_SVC));
    EXPECT_FALSE(board->leds.left() || board->leds.right());
    // TearDown checks that no access was refused on the way.
}

// A table field is a piece's entry in the flash's table; the piece's bytes are its packed bytes.
struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    const char* message;  // a part of the stop line
    unsigned blink;       // the left LED's flashes a round
};

flash_header header_of(const std::vector<std::uint8_t>& flash) {
    flash_header h;
    std::memcpy(&h, flash.data() + FLASH_TABLE_OFFSET, sizeof h);
    return h;
}

void rewrite_table(std::vector<std::uint8_t>& flash, flash_header h) {
    const std::uint32_t checked_from = offsetof(flash_header, format);
    h.table_crc = crc32_update(0, reinterpret_cast<const std::uint8_t*>(&h) + checked_from, sizeof h - checked_from);
    std::memcpy(flash.data() + FLASH_TABLE_OFFSET, &h, sizeof h);
}

TEST_F(FlashBootTest, ADamagedPieceStopsTheBootWithItsNameAndBlinkCode) {
    const std::vector<std::uint8_t> good = emu::read_flash_image(image_dir() + "/flash.bin");
    const Damage cases[] = {
        {"a byte of arbol.bmp's packed bytes",
         [](std::vector<std::uint8_t>& f) {
             const flash_piece& p = header_of(f).pieces[1];
             f[FLASH_TABLE_OFFSET + p.offset + p.packed_size / 2] ^= 0x10;
         },
         "*** BOOT STOPPED: arbol.bmp: ", BOOT_BLINK_FIRST_PIECE + 1},
        {"the last byte of the syllable bank's",
         [](std::vector<std::uint8_t>& f) {
             const flash_piece& p = header_of(f).pieces[6];
             f[FLASH_TABLE_OFFSET + p.offset + p.packed_size - 1] ^= 0x01;
         },
         "*** BOOT STOPPED: syllables.bin: ", BOOT_BLINK_FIRST_PIECE + 6},
        {"the kiosk's CRC in the table, the table's own CRC made to match",
         [](std::vector<std::uint8_t>& f) {
             flash_header h = header_of(f);
             h.pieces[0].crc ^= 1;
             rewrite_table(f, h);
         },
         "*** BOOT STOPPED: kiosk.elf: CRC-32 0x", BOOT_BLINK_FIRST_PIECE + 0},
        {"a piece's address in the table, its CRC not made to match",
         [](std::vector<std::uint8_t>& f) {
             f[FLASH_TABLE_OFFSET + offsetof(flash_header, pieces[2].address) + 2] ^= 0x01;
         },
         "*** BOOT STOPPED: the flash image's table is damaged", BOOT_BLINK_TABLE},
        {"a piece's address below where pieces may go, the CRC made to match",
         [](std::vector<std::uint8_t>& f) {
             flash_header h = header_of(f);
             h.pieces[3].address = BOOT_WORK_END - 0x100;
             rewrite_table(f, h);
         },
         "*** BOOT STOPPED: piece 4 of the flash image's table does not fit where it goes", BOOT_BLINK_TABLE},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> flash = good;
        c.apply(flash);
        start_at_reset(flash);
        const BlinkWatch blink(*board);
        const std::uint32_t main = symbol("main");
        board->cpu.add_breakpoint(main);
        const emu::Board::Outcome outcome = board->run_for(10 * emu::kTicksPerSecond);
        EXPECT_EQ(outcome, emu::Board::Outcome::TimeReached) << "pc at " << image->describe(board->cpu.pc());
        const std::string serial = take_serial();
        const std::size_t stop = serial.find("*** BOOT STOPPED: ");
        ASSERT_NE(stop, std::string::npos) << serial;
        const std::string line = serial.substr(stop, serial.find('\n', stop) - stop);
        EXPECT_EQ(line.rfind(c.message, 0), 0u) << line;
        EXPECT_NE(line.find(" [blink code " + std::to_string(c.blink) + "]"), std::string::npos) << line;
        EXPECT_TRUE(blink.right_always()) << "the right LED stays lit";
        const std::vector<emu::Time> flashes = blink.flashes();  // of the first two rounds
        ASSERT_GE(flashes.size(), c.blink + 1) << "a round and the next one's first flash";
        // Timer 3 paces them; its polling adds microseconds.
        const auto about = [](emu::Time t, emu::Time ms) {
            return t >= ms * emu::kTicksPerMs && t < (ms + 1) * emu::kTicksPerMs;
        };
        for (unsigned i = 1; i < c.blink; ++i)
            EXPECT_TRUE(about(flashes[i] - flashes[i - 1], 500))
                << "flash " << i << " " << emu::format_duration(flashes[i] - flashes[i - 1]);
        EXPECT_TRUE(about(flashes[c.blink] - flashes[c.blink - 1], 2000)) << "the pause between rounds";
        EXPECT_TRUE(about(blink.edges()[1] - blink.edges()[0], 250)) << "a flash lasts a quarter second";
    }
}

}  // namespace

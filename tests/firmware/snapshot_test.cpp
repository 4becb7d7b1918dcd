// Snapshots of the kiosk mid-narration: the run continued from one is the uninterrupted run's
// remainder, byte for byte; snapshots of another image, of another format or damaged are refused.
#include "front/app/board_setup.hpp"
#include "front/files/elf_file.hpp"
#include "front/app/memory_images.hpp"
#include "front/host/rtc_battery.hpp"
#include "front/files/snapshot_file.hpp"
#include "front/instruments/unit_recorder.hpp"
#include "harness/board_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

namespace {

using namespace emu;
namespace fs = std::filesystem;

BoardSetup kiosk_setup(bool with_media = true) {
    const std::string dir = boardtest::image_dir();
    return {{}, read_elf(dir + "/kiosk.elf"), with_media ? read_manifest(dir + "/manifest.txt") : std::vector<MemoryImage>{}};
}

// What the board puts out from the moment it is watched: serial bytes, the codec's frames
// (with their times), and the panel and instruction count at the end.
struct Outputs {
    std::string serial;
    std::vector<std::tuple<Time, AudioFrame, std::uint64_t>> sound;
    Picture screen;
    std::uint64_t instructions = 0;
    std::vector<std::uint8_t> final_state;

    void watch(Board& board) {
        board.uart0.transmitted.connect([this](std::uint8_t byte) { serial.push_back(static_cast<char>(byte)); });
        board.codec.add_output_listener([this](Time first, AudioFrame frame, std::uint64_t count) {
            sound.emplace_back(first, frame, count);
        });
    }
    // The welcome goes on through a bounce the debounce must reject; then the administrator
    // takes the console (C on the language menu) and picks its first entry.
    void go_on(Board& board, Time from) {
        board.run_until(from + 1500 * kTicksPerMs);
        board.keypad.bounce(5, 3 * kTicksPerMs);
        board.run_until(from + 9 * kTicksPerSecond);
        const unsigned c = *Keypad::parse_key("C");
        board.keypad.press(c);
        board.run_until(from + 9120 * kTicksPerMs);
        board.keypad.release(c);
        board.run_until(from + 12 * kTicksPerSecond);
        board.uart0.send_to_board("1\r");
        board.run_until(from + 15 * kTicksPerSecond);
        screen = board.lcd.picture();
        instructions = board.cpu.instructions();
        StateArchive archive;
        board.state(archive);
        final_state = archive.bytes();
    }
};

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        file = fs::temp_directory_path() / ("snapshot_test_" + std::to_string(::getpid()) + ".state");
    }
    void TearDown() override { fs::remove(file); }

    std::unique_ptr<Board> booted(const BoardSetup& setup) {
        std::unique_ptr<Board> board = load_board(setup);
        board->rtc.set_counters(*parse_rtc_date_time("2026-12-22T10:04:58"));
        board->boot();
        return board;
    }
    // A board mid-narration: three seconds into the welcome.
    std::unique_ptr<Board> mid_narration(const BoardSetup& setup) {
        std::unique_ptr<Board> board = booted(setup);
        board->run_for(3 * kTicksPerSecond);
        return board;
    }

    fs::path file;
};

TEST_F(Snapshot, ARunContinuedFromOneIsTheUninterruptedRunsRemainder) {
    BoardSetup setup = kiosk_setup();
    std::unique_ptr<Board> reference = mid_narration(setup);
    ASSERT_TRUE(reference->codec.has_sounded());
    ASSERT_LT(reference->now() - reference->codec.last_sound(), 50 * kTicksPerMs) << "not mid-narration";
    const ImageIdentity image = identify_loaded_image(*load_board(setup), "kiosk.elf");
    save_snapshot(*reference, image, file.string());
    const Time saved_at = reference->now();

    Outputs uninterrupted;
    uninterrupted.watch(*reference);
    uninterrupted.go_on(*reference, saved_at);

    std::unique_ptr<Board> continued = booted(setup);
    load_snapshot(*continued, image, file.string());
    EXPECT_EQ(continued->now(), saved_at);
    Outputs resumed;
    resumed.watch(*continued);
    resumed.go_on(*continued, saved_at);

    ASSERT_NE(uninterrupted.serial.find("Salir"), std::string::npos) << "no console menu: " << uninterrupted.serial;
    ASSERT_GT(uninterrupted.sound.size(), 100u) << "the continuation is silent";
    EXPECT_EQ(resumed.serial, uninterrupted.serial);
    EXPECT_TRUE(resumed.sound == uninterrupted.sound) << "the sound differs";
    EXPECT_TRUE(resumed.screen == uninterrupted.screen) << "the screens differ";
    EXPECT_EQ(resumed.instructions, uninterrupted.instructions);
    // Every model ends in the same state: nothing a model keeps was left out of the snapshot.
    EXPECT_TRUE(resumed.final_state == uninterrupted.final_state) << "the boards' states differ at the end";
}

// The units played, as --units-out and --stats record them: a run from a snapshot taken while
// a recording sounds counts that recording first, then the rest as the uninterrupted run does.
TEST_F(Snapshot, ARunFromOneCountsTheRecordingUnderWayThenTheUninterruptedRuns) {
    BoardSetup setup = kiosk_setup();
    std::unique_ptr<Board> reference = booted(setup);
    UnitRecorder uninterrupted;
    uninterrupted.attach(*reference);
    for (Time end = reference->now() + 20 * kTicksPerSecond; uninterrupted.units().size() < 10 && reference->now() < end;)
        reference->run_for(kTicksPerMs / 4);
    reference->run_for(kTicksPerMs);  // the shipped bank's recordings last longer than that
    ASSERT_EQ(uninterrupted.units().size(), 10u) << "the welcome's tenth recording is under way";
    const ImageIdentity image = identify_loaded_image(*load_board(setup), "kiosk.elf");
    save_snapshot(*reference, image, file.string());
    const Time saved_at = reference->now();
    reference->run_until(saved_at + 8 * kTicksPerSecond);

    std::unique_ptr<Board> continued = booted(setup);
    load_snapshot(*continued, image, file.string());
    UnitRecorder resumed;
    resumed.attach(*continued);
    continued->run_until(saved_at + 8 * kTicksPerSecond);
    const std::vector<std::size_t> expected(uninterrupted.units().begin() + 9, uninterrupted.units().end());
    ASSERT_GT(expected.size(), 20u);
    EXPECT_EQ(resumed.units(), expected) << UnitRecorder::names(resumed.units());
}

TEST_F(Snapshot, OneOfAnotherImageOrFormatOrDamagedIsRefused) {
    BoardSetup setup = kiosk_setup();
    std::unique_ptr<Board> board = booted(setup);
    board->run_for(500 * kTicksPerMs);
    const ImageIdentity image = identify_loaded_image(*load_board(setup), "kiosk.elf");
    save_snapshot(*board, image, file.string());
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto with = [&](const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    auto older_format = good;
    older_format[16] = 0;  // the format's number follows the 16 bytes that mark a snapshot
    // A model whose state changed its layout since: the UART's section, its layout after its name.
    auto older_uart = good;
    const std::size_t uart = older_uart.find("UART0");
    ASSERT_NE(uart, std::string::npos);
    older_uart[uart + 5] = 9;

    const ImageIdentity without_media = identify_loaded_image(*load_board(kiosk_setup(false)), "kiosk.elf (no media)");
    struct Case {
        const char* what;
        std::string bytes;
        const ImageIdentity* image;
        const char* message;
    } cases[] = {
        {"another image", good, &without_media, "a snapshot of another image (kiosk.elf, "},
        {"an older format", older_format, &image, "a snapshot of format 0; this emulator reads format 1"},
        {"not a snapshot", "just some text", &image, "not a snapshot of the emulated board"},
        {"a model's older layout", older_uart, &image, "state of 'UART0' is of layout 9 and this emulator reads layout 1"},
        {"cut short", good.substr(0, good.size() - 1), &image, "the snapshot is cut short"},
        {"a longer section", good + "x", &image, "bytes after its end"},
    };
    for (const Case& c : cases) {
        with(c.bytes);
        std::unique_ptr<Board> fresh = booted(setup);
        try {
            load_snapshot(*fresh, *c.image, file.string());
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

}  // namespace

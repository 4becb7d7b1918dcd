// Snapshots of the kiosk mid-narration: the run continued from one is the uninterrupted run's
// remainder, byte for byte; snapshots of another image, of another format or damaged (behind
// their checksum too) are refused, and the board stays as it was.
#include "front/app/board_setup.hpp"
#include "front/app/memory_images.hpp"
#include "front/files/elf_file.hpp"
#include "front/files/flash_file.hpp"
#include "front/files/snapshot_file.hpp"
#include "front/host/rtc_battery.hpp"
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
    BoardSetup setup;
    setup.image = read_elf(dir + "/kiosk.elf");
    if (with_media) setup.media = read_manifest(dir + "/manifest.txt");
    return setup;
}

// What the board puts out from the moment it is watched: serial bytes, the codec's frames
// (with their times), and the panel and instruction count at the end.
struct Outputs {
    std::string serial;
    std::vector<std::tuple<Time, AudioFrame, std::uint64_t>> sound;
    Picture screen;
    std::uint64_t instructions = 0;
    std::vector<std::uint8_t> final_state;
    Connection serial_listener, codec_listener;

    void watch(Board& board) {
        serial_listener =
            board.uart0.transmitted.listen([this](std::uint8_t byte) { serial.push_back(static_cast<char>(byte)); });
        codec_listener = board.codec.add_output_listener(
            [this](Time first, AudioFrame frame, std::uint64_t count) { sound.emplace_back(first, frame, count); });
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

// The sound of a run that ends at a snapshot and the sound of the run continued from it are the
// whole run's, no frame twice: a snapshot taken while the kiosk is silent (the interface sends
// silence, and its frames go out only when next looked at) holds none of the frames due before it.
TEST_F(Snapshot, TheSoundBeforeOneAndAfterItIsTheWholeRunsFrameForFrame) {
    BoardSetup setup = kiosk_setup();
    setup.options.start = Start::Reset;
    setup.flash = read_flash_image(boardtest::image_dir() + "/flash.bin");
    std::unique_ptr<Board> whole = booted(setup);
    std::vector<std::tuple<Time, AudioFrame, std::uint64_t>> heard;
    const Connection hearing = whole->codec.add_output_listener(
        [&](Time first, AudioFrame frame, std::uint64_t count) { heard.emplace_back(first, frame, count); });
    whole->run_for(12500 * kTicksPerMs);  // the welcome spoken, the language menu waiting
    const ImageIdentity image = identify_loaded_image(*load_board(setup), "kiosk.elf");
    save_snapshot(*whole, image, file.string());
    whole->iis.sync();  // as a run that ends there brings its sound up to its end
    const auto before = heard;
    whole->run_for(1500 * kTicksPerMs);

    std::unique_ptr<Board> continued = booted(setup);
    load_snapshot(*continued, image, file.string());
    Outputs resumed;
    resumed.watch(*continued);
    continued->run_until(whole->now());
    continued->iis.sync();
    whole->iis.sync();
    auto joined = before;
    joined.insert(joined.end(), resumed.sound.begin(), resumed.sound.end());
    const auto frames = [](const std::vector<std::tuple<Time, AudioFrame, std::uint64_t>>& sound) {
        std::uint64_t n = 0;
        for (const auto& piece : sound) n += std::get<2>(piece);
        return n;
    };
    EXPECT_EQ(frames(joined), frames(heard)) << "frames before the snapshot and after it, against the whole run's";
    EXPECT_TRUE(joined == heard) << "the sound before and after the snapshot is not the whole run's";
}

// No check refuses a board a run made: a snapshot taken every half second of a visit,
// from power-on through the boot program (SDRAM closed, then opened) and from main, loads back
// at once, and the run goes on as the one never saved.
TEST_F(Snapshot, EveryMomentOfARunLoadsBackAndTheRunGoesOnUnchanged) {
    for (const bool flash : {true, false}) {
        SCOPED_TRACE(flash ? "booting the flash" : "started at main");
        BoardSetup setup = kiosk_setup();
        if (flash) {
            setup.options.start = Start::Reset;
            setup.flash = read_flash_image(boardtest::image_dir() + "/flash.bin");
        }
        std::unique_ptr<Board> plain = booted(setup), saved = booted(setup);
        Outputs plain_run, saved_run;
        plain_run.watch(*plain);
        saved_run.watch(*saved);
        // The boot program runs for about two seconds; each step is half a second, the first at
        // power-on (SDRAM not set up yet).
        for (int step = 0; step < (flash ? 20 : 12); ++step) {
            if (step > 0) {
                plain->run_for(500 * kTicksPerMs);
                saved->run_for(500 * kTicksPerMs);
            }
            StateArchive out;
            saved->state(out);
            try {
                StateArchive in(out.bytes());
                saved->state(in);
                in.expect_end();
            } catch (const StateError& e) {
                FAIL() << "a snapshot at " << format_exact_time(saved->now()) << " is refused: " << e.what();
            }
        }
        plain_run.go_on(*plain, plain->now());
        saved_run.go_on(*saved, saved->now());
        EXPECT_EQ(saved_run.serial, plain_run.serial);
        EXPECT_TRUE(saved_run.sound == plain_run.sound) << "the sound differs";
        EXPECT_EQ(saved_run.instructions, plain_run.instructions);
        EXPECT_TRUE(saved_run.final_state == plain_run.final_state) << "the boards' states differ at the end";
    }
}

// The units played, as --units-out and --stats record them: a run from a snapshot taken while
// a recording sounds counts that recording first, then the rest as the uninterrupted run does.
TEST_F(Snapshot, ARunFromOneCountsTheRecordingUnderWayThenTheUninterruptedRuns) {
    BoardSetup setup = kiosk_setup();
    std::unique_ptr<Board> reference = booted(setup);
    UnitRecorder uninterrupted;
    uninterrupted.attach(*reference);
    for (Time end = reference->now() + 20 * kTicksPerSecond;
         uninterrupted.units().size() < 10 && reference->now() < end;)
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

// The processor's section: its status (CPSR) first, then r0..r7, the six banks, pc,
// instructions, cycles, the time held back, cycles per instruction, the clock and the
// interrupt lines. The clock
// block's (CLKPWR): its four registers' values (a count, then a word each), two truth values of
// the block, then the PLL's, the gates and the clock.
constexpr std::size_t kCpsrAt = 0, kHeldBackAt = 4 + 32 + 6 * 32 + 4 + 8 + 8, kCpiAt = kHeldBackAt + 8,
                      kClockAt = kCpiAt + 4, kIrqLineAt = kClockAt + 8;

TEST_F(Snapshot, OneOfAnotherImageOrFormatOrDamagedIsRefusedAndTheBoardStaysAsItWas) {
    BoardSetup setup = kiosk_setup();
    std::unique_ptr<Board> board = booted(setup);
    board->run_for(500 * kTicksPerMs);
    const ImageIdentity image = identify_loaded_image(*load_board(setup), "kiosk.elf");
    save_snapshot(*board, image, file.string());
    std::vector<std::uint8_t> good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string text(good.begin(), good.end());
    // The first byte of a section's body, after its name, layout and length.
    const auto body_of = [&](const std::string& section) {
        const std::size_t at = text.find(section);
        EXPECT_NE(at, std::string::npos) << section;
        return at + section.size() + 4 + 8;
    };
    // `bytes` at `at`, behind a checksum made anew: only the models' own checks can tell.
    const auto damaged = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        std::vector<std::uint8_t> d = good;
        std::copy(bytes.begin(), bytes.end(), d.begin() + static_cast<std::ptrdiff_t>(at));
        EXPECT_TRUE(reseal_snapshot(d));
        return d;
    };
    auto older_format = good;
    older_format[16] = 1;  // the format's number follows the 16 bytes that mark a snapshot
    auto flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    const std::size_t processor = body_of("processor"), uart = text.find("UART0");
    ASSERT_NE(uart, std::string::npos);
    auto cut = good;
    cut.pop_back();
    auto longer = good;
    longer.push_back('x');
    const std::string some_text = "just some text";

    const ImageIdentity without_media = identify_loaded_image(*load_board(kiosk_setup(false)), "kiosk.elf (no media)");
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const ImageIdentity* image;
        const char* message;
    } cases[] = {
        {"another image", good, &without_media, "a snapshot of another image (kiosk.elf, "},
        {"an older format", older_format, &image, "a snapshot of format 1; this emulator reads format 2"},
        {"not a snapshot", {some_text.begin(), some_text.end()}, &image, "not a snapshot of the emulated board"},
        {"cut short", cut, &image, "the snapshot is cut short"},
        {"a longer file", longer, &image, "bytes after its end"},
        {"a byte changed", flipped, &image, "its checksum does not match"},
        {"a model's older layout", damaged(uart + 5, {9}), &image,
         "state of 'UART0' is of layout 9 and this emulator reads layout 1"},
        {"a CPSR of no mode", damaged(processor + kCpsrAt, {0x00}), &image,
         "'processor' is damaged: a CPSR of no processor mode"},
        {"a processor clock of 0 Hz", damaged(processor + kClockAt, {0, 0, 0, 0, 0, 0, 0, 0}), &image,
         "'processor' is damaged: a processor clock of 0 Hz"},
        {"no cycles per instruction", damaged(processor + kCpiAt, {0, 0, 0, 0}), &image,
         "cycles per instruction out of 1 to 100"},
        {"a truth value of 2", damaged(processor + kIrqLineAt, {2}), &image, "a truth value of 2, neither 0 nor 1"},
        // (found by the fuzzer: the processor ran for nothing in virtual time, for ever)
        {"70 s of time held back", damaged(processor + kHeldBackAt + 6, {0x10}), &image,
         "more time held back than the instructions of a block take"},
        {"a clock its registers do not give",
         damaged(body_of("CLKPWR") + 8 + 4 * 4 + 2 + 1 + 4, {0x00, 0x24, 0xF4, 0x00}), &image,
         "'CLKPWR' is damaged: a clock of 16000000 Hz that PLLCON and CLKSLOW do not give"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        std::unique_ptr<Board> fresh = booted(setup);
        fresh->run_for(100 * kTicksPerMs);
        StateArchive before, after;
        fresh->state(before);
        try {
            load_snapshot(*fresh, *c.image, file.string());
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        fresh->state(after);
        EXPECT_TRUE(before.bytes() == after.bytes()) << "the refused snapshot changed the board";
    }
}

}  // namespace

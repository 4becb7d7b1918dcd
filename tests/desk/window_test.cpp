// The window as a person uses it, on SDL's offscreen display so that it runs anywhere: the
// keypad drawn where it is clicked, the keyboard in the same shape, a click or a key choosing
// a language on the real kiosk image, and the screenshot.
#include "front/host/window.hpp"
#include "front/app/memory_images.hpp"
#include "front/files/elf_file.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace emu;

TEST(WindowLayout, EveryKeyIsWhereItIsDrawnInTheBoardsRows) {
    for (unsigned k = 0; k < 16; ++k) {
        WindowLayout::Rect r = WindowLayout::key_rect(k);
        EXPECT_EQ(WindowLayout::key_at(r.x + r.w / 2, r.y + r.h / 2), k);
        EXPECT_EQ(WindowLayout::key_at(r.x, r.y), k);
        EXPECT_EQ(WindowLayout::key_at(r.x + r.w - 1, r.y + r.h - 1), k);
        EXPECT_EQ(WindowLayout::key_at(r.x + r.w + WindowLayout::kKeyGap / 2, r.y), std::nullopt)
            << "gap right of " << k;
        // Rows 0-3, 4-7, 8-B, C-F: the same row shares y, the next key sits to the right.
        if (k % 4) { EXPECT_EQ(r.y, WindowLayout::key_rect(k - 1).y); }
        if (k % 4) { EXPECT_GT(r.x, WindowLayout::key_rect(k - 1).x); }
        EXPECT_LE(r.x + r.w, WindowLayout::kWidth);
        EXPECT_LE(r.y + r.h, WindowLayout::kHeight);
    }
    EXPECT_EQ(WindowLayout::key_at(WindowLayout::kMargin + 10, WindowLayout::kMargin + 10), std::nullopt)
        << "the panel";
}

TEST(WindowLayout, TheKeyboardHasTheKeypadsShape) {
    const char* rows[4] = {"1234", "qwer", "asdf", "zxcv"};
    for (unsigned row = 0; row < 4; ++row)
        for (unsigned column = 0; column < 4; ++column) {
            char key = rows[row][column];
            EXPECT_EQ(keypad_key_for(key), 4 * row + column) << key;
            EXPECT_EQ(keypad_key_for(static_cast<char>(std::toupper(key))), 4 * row + column) << key;
        }
    for (char other : {'5', 'p', 't', 'g', 'b', ' '}) EXPECT_EQ(keypad_key_for(other), std::nullopt) << other;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string why_not;
        window = Window::open(why_not);
        if (!window) GTEST_SKIP() << "no offscreen display for SDL: " << why_not;
        fs::path dir = KIOSK_IMAGE_DIR;
        board = std::make_unique<Board>();
        board->load(read_elf((dir / "kiosk.elf").string()));
        if (fs::exists(dir / "manifest.txt"))
            for (const MemoryImage& m : read_manifest(dir / "manifest.txt"))
                if (fs::exists(m.file)) load_memory_image(*board, m);
        board->boot();
        window->attach(*board);
    }

    void click(unsigned key) {
        WindowLayout::Rect r = WindowLayout::key_rect(key);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = r.x + r.w / 2;
        e.button.y = r.y + r.h / 2;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        window->handle_events(*board);
    }

    void type(SDL_Keycode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        window->handle_events(*board);
    }

    // Runs the board as the run loop does, handing the window its events between slices.
    Board::Outcome run_for(Time duration) {
        Time end = board->now() + duration;
        while (board->now() < end) {
            Board::Outcome outcome = board->run_until(std::min(end, board->now() + 10 * kTicksPerMs));
            if (outcome != Board::Outcome::TimeReached && outcome != Board::Outcome::Stopped) return outcome;
            window->handle_events(*board);
        }
        return Board::Outcome::TimeReached;
    }

    // Runs until the firmware waits for a key in the language menu, then chooses with
    // `choose` and runs until `menu` is entered.
    void expect_language_chosen(const char* menu, const std::function<void()>& choose) {
        auto wait = board->image()->symbol("keypad_getchar");
        auto entered = board->image()->symbol(menu);
        if (!wait || !entered) GTEST_SKIP() << "the image has no " << menu << " yet (the kiosk application)";
        board->cpu.add_breakpoint(*wait);
        ASSERT_EQ(run_for(120 * kTicksPerSecond), Board::Outcome::Breakpoint) << "the language menu never read a key";
        board->cpu.remove_breakpoint(*wait);
        board->cpu.add_breakpoint(*entered);
        choose();
        ASSERT_EQ(run_for(5 * kTicksPerSecond), Board::Outcome::Breakpoint) << menu << " was not entered";
        EXPECT_EQ(board->cpu.pc(), *entered);
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<Board> board;
};

TEST_F(WindowTest, AClickPressesTheKeyForAFingersPress) {
    click(0x9);
    EXPECT_TRUE(board->keypad.held(0x9));
    run_for(200 * kTicksPerMs);
    EXPECT_FALSE(board->keypad.held(0x9)) << "released once a finger's press has passed";
    type(SDLK_f);
    EXPECT_TRUE(board->keypad.held(0xB));
    run_for(200 * kTicksPerMs);
    EXPECT_FALSE(board->keypad.held(0xB));
}

TEST_F(WindowTest, AClickOnKeyZeroChoosesSpanish) {
    expect_language_chosen("menuUserESP", [&] { click(0x0); });
}

TEST_F(WindowTest, TheKeyQChoosesEnglish) {
    expect_language_chosen("menuUserENG", [&] { type(SDLK_q); });
}

TEST_F(WindowTest, TheSpeechGoesToTheHostsAudioOutput) {
    // SDL's disk driver stands for the sound card: what the device plays lands in a file.
    fs::path file = fs::path(testing::TempDir()) / "desk-audio.raw";
    fs::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    // The welcome is spoken from start-up on; the run loop hands the sound over between slices.
    for (int slice = 0; slice < 300; ++slice) {
        board->run_for(10 * kTicksPerMs);
        window->play_audio(*board);
        SDL_Delay(3);  // the device plays in real time
    }
    window.reset();  // closes the device
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 4u * 15625 / 4) << "less than a quarter second of sound reached the device";
    int peak = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, &bytes[i], 2);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    EXPECT_GT(peak, 1000) << "the device played silence";
}

TEST_F(WindowTest, TheScreenshotIsTheWholeWindowAsAPng) {
    run_for(500 * kTicksPerMs);
    window->present(*board, "RUNNING", true);
    Screenshot shot = window->screenshot();
    ASSERT_EQ(shot.width, WindowLayout::kWidth);
    ASSERT_EQ(shot.height, WindowLayout::kHeight);
    // A key cap's face is light on the board's dark green.
    WindowLayout::Rect key = WindowLayout::key_rect(0);
    std::size_t at = (static_cast<std::size_t>(key.y + 2) * shot.width + key.x + 2) * 3;
    EXPECT_GT(shot.rgb[at], 0xC0);
    EXPECT_LT(shot.rgb[3], 0x60);
    fs::path file = fs::path(testing::TempDir()) / "desk-window.png";
    write_png(file, shot);
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

}  // namespace

// The LCD controller alone: the panel's picture decoded from what its registers say to scan
// (frame address and bank, page width and offset, byte swap, enable and clock), the warnings
// for what the board's panel cannot show, and the picture saved as a PNG file.
#include "board/board.hpp"
#include "front/control/display_commands.hpp"
#include "front/files/panel_png.hpp"
#include "register_access.hpp"

#include "board/memory_map.hpp"
#include "soc/lcd_controller.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>

using namespace emu;

namespace {

constexpr std::uint32_t kFrame = kSdram.base + 0x200000;
constexpr std::uint32_t kBankBytes = 1u << 22;  // LCDBANK's 4 MB

// A scan as the registers describe it; the defaults are the kiosk's own set-up.
struct ScanSetup {
    std::uint32_t frame = kFrame;
    std::uint32_t pagewidth = 80;  // half-words a line
    std::uint32_t offsize = 0;     // half-words skipped between lines
    bool bswp = true;
    std::uint32_t modesel = 2, dismode = 1;
    bool invert = false;
    std::uint32_t hozval = 79, lineval = 239;
};

class LcdControllerTest : public ::testing::Test {
protected:
    LcdControllerTest() {
        diagnostics.sink = [](const std::string&) {};
    }

    void program(const ScanSetup& s, bool on = true) {
        std::uint32_t end = s.frame + (s.pagewidth + s.offsize) * 2 * (s.lineval + 1);
        write("LCDCON2", (s.hozval << 10) | s.lineval);
        write("LCDSADDR1", (s.modesel << 27) | ((s.frame >> 1) & 0x7FFFFFF));
        write("LCDSADDR2", (s.bswp ? 1u << 29 : 0) | ((end & 0x3FFFFF) >> 1));
        write("LCDSADDR3", (s.offsize << 11) | s.pagewidth);
        write("LCDCON1", (28u << 12) | (s.dismode << 5) | (s.invert ? 2u : 0) | (on ? 1u : 0));
    }
    void write(std::string_view name, std::uint32_t value) { modeltest::set(lcd, name, value); }
    void poke32(std::uint32_t address, std::uint32_t value) { std::memcpy(cpu.host_pointer(address, 4), &value, 4); }
    void fill(std::uint32_t address, std::uint32_t bytes, std::uint8_t value) {
        std::memset(cpu.host_pointer(address, bytes), value, bytes);
    }
    std::vector<int> first_pixels(const Picture& p, int y, int n) {
        std::vector<int> row;
        for (int x = 0; x < n; ++x) row.push_back(p.level(x, y));
        return row;
    }

    Diagnostics diagnostics;
    Scheduler scheduler;
    Bus bus{diagnostics};
    Cpu cpu{scheduler, bus, diagnostics, MemoryLayout{kFlash, kSdram, kInternalSram}};
    LcdController lcd{cpu, diagnostics};
};

// The controller takes a fetched word's pixels from its most significant nibble down; BSWP
// swaps the word's bytes first, which on this little-endian processor is address order.
TEST_F(LcdControllerTest, ByteSwapDecidesThePixelOrderOfAWord) {
    struct Case {
        bool bswp;
        std::vector<int> pixels;
    };
    for (const Case& c : {Case{false, {0, 1, 2, 3, 4, 5, 6, 7}}, Case{true, {6, 7, 4, 5, 2, 3, 0, 1}}}) {
        ScanSetup s;
        s.bswp = c.bswp;
        program(s);
        poke32(kFrame, 0x01234567);
        EXPECT_EQ(first_pixels(lcd.picture(), 0, 8), c.pixels) << "BSWP " << c.bswp;
    }
    EXPECT_TRUE(diagnostics.warnings().empty());
}

TEST_F(LcdControllerTest, PanelIsWhiteUnlessEnabledAndClocked) {
    fill(kFrame, 38400, 0xFF);
    program(ScanSetup{}, false);
    EXPECT_EQ(lcd.picture(), Picture{}) << "ENVID 0 shows blank";
    EXPECT_FALSE(lcd.display_on());

    write("LCDCON1", (28u << 12) | (1u << 5) | 1u);
    EXPECT_EQ(lcd.picture().level(319, 239), 15);
    EXPECT_EQ(lcd.picture().luminance(0, 0), 0) << "15 is black";

    lcd.set_clock(false);
    EXPECT_EQ(lcd.picture(), Picture{}) << "the LCD block's clock is off: no scan";
    lcd.set_clock(true);

    ScanSetup inverted;
    inverted.invert = true;
    program(inverted);
    EXPECT_EQ(lcd.picture(), Picture{}) << "INVVD: all-black data shows white";
}

// Lines are (PAGEWIDTH + OFFSIZE) half-words apart and show PAGEWIDTH of them: a window on a
// wider virtual screen. The frame's bank stays fixed, so a frame that runs past a 4 MB
// boundary continues at the start of the same bank.
TEST_F(LcdControllerTest, PageWidthOffsetAndBankSelectTheBytesShown) {
    ScanSetup virtual_screen;
    virtual_screen.offsize = 20;  // 400-pixel virtual lines
    program(virtual_screen);
    for (std::uint32_t y = 0; y < 240; ++y) {
        fill(kFrame + y * 200, 160, static_cast<std::uint8_t>(0x11 * (y % 16)));
        fill(kFrame + y * 200 + 160, 40, 0xFF);  // off the page
    }
    Picture p = lcd.picture();
    for (int y : {0, 1, 17, 239}) {
        EXPECT_EQ(p.level(0, y), y % 16) << "line " << y;
        EXPECT_EQ(p.level(319, y), y % 16) << "line " << y << ": the off-page bytes are not shown";
    }

    ScanSetup across;
    across.frame = kSdram.base + kBankBytes - 16;  // 16 bytes before the bank's end
    program(across);
    fill(across.frame, 16, 0x55);
    fill(kSdram.base, 16, 0xAA);
    fill(kSdram.base + kBankBytes, 16, 0xFF);
    p = lcd.picture();
    EXPECT_EQ(p.level(31, 0), 5);
    EXPECT_EQ(p.level(32, 0), 10) << "byte 16 of the frame comes from the bank's start";
}

// What the board's panel cannot show is said once, however often the firmware writes, and
// the panel stays white rather than showing a guess.
TEST_F(LcdControllerTest, UnsupportedScansWarnOnceAndShowWhite) {
    struct Case {
        const char* what;
        ScanSetup setup;
        const char* warning;  // a word the message must hold
        bool white;
    };
    ScanSetup four_greys, dual_scan, short_lines;
    four_greys.modesel = 1;
    dual_scan.dismode = 0;
    short_lines.hozval = 39;
    const Case cases[] = {
        {"4 greys", four_greys, "MODESEL 1", true},
        {"dual scan", dual_scan, "DISMODE 0", true},
        {"160-pixel lines", short_lines, "LCDCON2", false},
    };
    for (const Case& c : cases) {
        Diagnostics fresh;
        fresh.sink = [](const std::string&) {};
        LcdController model{cpu, fresh};
        fill(kFrame, 38400, 0xFF);
        for (int again = 0; again < 3; ++again) {
            std::uint32_t end = kFrame + 38400;
            modeltest::set(model, "LCDCON2", (c.setup.hozval << 10) | c.setup.lineval);
            modeltest::set(model, "LCDSADDR1", (c.setup.modesel << 27) | ((kFrame >> 1) & 0x7FFFFFF));
            modeltest::set(model, "LCDSADDR2", (1u << 29) | ((end & 0x3FFFFF) >> 1));
            modeltest::set(model, "LCDSADDR3", 80);
            modeltest::set(model, "LCDCON1", (28u << 12) | (c.setup.dismode << 5) | 1u);
        }
        ASSERT_EQ(fresh.warnings().size(), 1u) << c.what;
        EXPECT_NE(fresh.warnings()[0].find(c.warning), std::string::npos) << fresh.warnings()[0];
        Picture p = model.picture();
        EXPECT_EQ(p.level(0, 0), c.white ? 0 : 15) << c.what;
        if (!c.white) { EXPECT_EQ(p.level(160, 0), 0) << c.what << ": past the programmed line"; }
    }

    // LCDBASEL short of the frame: the lines past it show white.
    ScanSetup s;
    program(s);
    fill(kFrame, 38400, 0xFF);
    write("LCDSADDR2", (1u << 29) | (((kFrame + 160 * 100) & 0x3FFFFF) >> 1));
    ASSERT_EQ(diagnostics.warnings().size(), 1u);
    EXPECT_NE(diagnostics.warnings()[0].find("LCDBASEL"), std::string::npos) << diagnostics.warnings()[0];
    EXPECT_EQ(lcd.picture().level(0, 99), 15);
    EXPECT_EQ(lcd.picture().level(0, 100), 0);
}

TEST(Panel, PngHoldsThePictureAsEightBitGrey) {
    Picture picture;
    for (int i = 0; i < Picture::kWidth * Picture::kHeight; ++i) picture.levels[i] = static_cast<std::uint8_t>(i % 16);
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "panel_test.png";
    save_png(picture, file);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, file.c_str())) << image.message;
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 240u);
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_GRAY)) << "one 8-bit grey channel";
    std::vector<std::uint8_t> grey(320 * 240);
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 320, nullptr)) << image.message;
    EXPECT_EQ(grey[0], 255) << "level 0 is white";
    EXPECT_EQ(grey[15], 0) << "level 15 is black";
    EXPECT_EQ(grey[320 * 239 + 5], 255 - 17 * ((320 * 239 + 5) % 16)) << "rows from the top, 1:1";
    std::filesystem::remove(file);

    try {
        save_png(picture, "/nonexistent-folder/shot.png");
        ADD_FAILURE() << "writing into a missing folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/shot.png"), std::string::npos) << e.what();
    }
}

TEST(DisplayCommands, ScreenshotWritesTheFileAndMistakesAreReported) {
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "screenshot_command.png";
    std::filesystem::remove(file);
    struct Case {
        std::string script;
        ScriptRunner::Result result;
    };
    const Case cases[] = {
        {"screenshot " + file.string() + "\n", ScriptRunner::Result::Finished},
        {"screenshot\n", ScriptRunner::Result::BadUsage},
        {"screenshot a.png b.png\n", ScriptRunner::Result::BadUsage},
        {"screenshot /nonexistent-folder/x.png\n", ScriptRunner::Result::Failed},
    };
    for (const Case& c : cases) {
        Board board;
        board.diagnostics.sink = [](const std::string&) {};
        ScriptRunner runner(board, "shots.txt", parse_script(c.script, "shots.txt"));
        add_display_commands(runner);
        EXPECT_EQ(runner.run(kNever), c.result) << c.script << runner.failure();
        if (c.result != ScriptRunner::Result::Finished) {
            EXPECT_NE(runner.failure().find("shots.txt:1: screenshot"), std::string::npos) << runner.failure();
        }
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

}  // namespace

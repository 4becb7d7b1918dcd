// The panel read back as text through the image's font, as expect-screen and the kiosk tests
// read it: what the firmware's own lcd_puts and lcd_puts_x2 drew, found where it was drawn and
// nowhere else, and cells that show no glyph never read as one.
#include "harness/board_fixture.hpp"

#include "front/control/screen_text.hpp"

using namespace boardtest;
using emu::kUnreadableCell;
using emu::TextPlace;

namespace {

constexpr std::uint32_t BLACK = 0xF;

class ScreenTextTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        call("sys_init");
        call("lcd_init");
        call("lcd_clear");
        call("lcd_on");
    }
    void puts(int x, int y, const std::string& latin1, int scale = 1) {
        call(scale == 2 ? "lcd_puts_x2" : "lcd_puts",
             {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), BLACK, scratch_string(latin1)});
    }
    emu::ScreenFont font() { return emu::ScreenFont::of(*board); }
};

TEST_F(ScreenTextTest, TextIsReadAndFoundWhereItWasDrawnAtItsSize) {
    struct Drawn {
        TextPlace place;
        std::string text;
    };
    const Drawn drawn[] = {
        {{0, 0, 2}, "SELECCIONA UN CUADRO"},
        {{20, 48, 1}, "1 - Espa\xF1ol"},
        {{20, 82, 1}, "2 - English"},  // off any 8-pixel grid
        {{252, 224, 1}, "10:05:07"},
    };
    for (const Drawn& d : drawn) puts(d.place.x, d.place.y, d.text, d.place.scale);
    const emu::Picture picture = board->panel();
    std::vector<emu::TextRun> expected_runs;
    for (const Drawn& d : drawn) {
        const int n = static_cast<int>(d.text.size());
        EXPECT_EQ(font().read(picture, d.place, n), d.text);
        EXPECT_TRUE(font().shows(picture, d.place, d.text)) << d.text;
        EXPECT_EQ(font().find(picture, d.text, d.place.scale), std::vector<TextPlace>{d.place}) << d.text;
        EXPECT_TRUE(font().find(picture, d.text, 3 - d.place.scale).empty()) << d.text << " at the other size";
        TextPlace one_off = d.place;
        ++one_off.y;
        EXPECT_FALSE(font().shows(picture, one_off, d.text)) << d.text << " a pixel lower";
    }
    const std::vector<emu::TextRun> runs = font().read_screen(picture);
    ASSERT_EQ(runs.size(), std::size(drawn));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].place, drawn[i].place);
        EXPECT_EQ(runs[i].text, drawn[i].text);
    }
}

TEST_F(ScreenTextTest, CellsWithoutAGlyphNeverReadAsOne) {
    puts(20, 48, "\xD1 Administraci\xF3n");  // Ñ shows ñ's glyph; ó has none: a blank cell
    emu::Picture picture = board->panel();
    EXPECT_EQ(font().read(picture, {20, 48, 1}, 16), "\xF1 Administraci n");
    EXPECT_TRUE(font().shows(picture, {20, 48, 1}, "\xF1 Administraci\xF3n")) << "as the kiosk draws it";

    // One pixel of the 'A' turned to ink: no glyph is drawn so, and the run breaks there.
    picture.levels[48 * emu::Picture::kWidth + 36] = 7;
    EXPECT_EQ(font().read(picture, {20, 48, 1}, 4), std::string("\xF1 ") + kUnreadableCell + "d");
    EXPECT_FALSE(font().shows(picture, {20, 48, 1}, "\xF1 A"));
    EXPECT_TRUE(font().find(picture, "Administraci", 1).empty());
    const std::vector<emu::TextRun> runs = font().read_screen(picture);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "\xF1");
    EXPECT_EQ(runs[1].text, "dministraci n");

    // Cells beyond the screen's edge read as nothing, and nothing is found there.
    EXPECT_EQ(font().read(picture, {312, 0, 1}, 2), std::string(" ") + kUnreadableCell);
    EXPECT_FALSE(font().shows(picture, {312, 0, 1}, "  "));
}

}  // namespace

// Content edited as a museum edits it, built into an image of its own and run on the emulated
// board: the kiosk says the new text, exactly as `say` renders it, shows the new title in its
// menu and the new picture full screen.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bmp4_file.hpp"
#include "exhibition_fixture.hpp"
#include "grey_raster.hpp"
#include "lcd.h"
#include "lcd_frame.h"
#include "menu_titles.h"
#include "png_codec.hpp"

namespace exhibition_test {
namespace {

// Typed in UTF-8 as an editor saves it: accents, ñ, ü, ¿ and ¡.
const std::string kNewText =
    "\xC2\xBF"
    "Ves a \xC3\x91o\xC3\xB1o, el ping\xC3\xBCino? \xC2\xA1"
    "Qu\xC3\xA9 a\xC3\xB1o tan "
    "se\xC3\xB1orial, dijo el \xC3\xA1rbol del jard\xC3\xADn!\n";
const std::string kNewTitle = "\xC3\x91o\xC3\xB1o y su familia";  // Ñoño: the font has the Ñ
const std::string kNewTitleLatin1 = "\xD1o\xF1o y su familia";

// Stripes and a dark disc: a picture no default resembles.
std::string stripes_png() {
    const int width = 160, height = 120;
    std::vector<std::uint8_t> grey;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool disc = (x - 80) * (x - 80) + (y - 60) * (y - 60) < 900;
            grey.push_back(disc ? 20 : (x / 10) % 2 ? 230 : 90);
        }
    const std::vector<std::uint8_t> png = wallpaper::encode_png(width, height, 1, grey);
    return {png.begin(), png.end()};
}

class VariantImage : public ExhibitionFixture {
protected:
    fs::path image() const { return made_pictures(); }

    // The firmware alone, from its sources, with the header made of this test's content.
    void build_firmware() {
        const fs::path build = scratch() / "firmware";
        const Outcome configure = run({CMAKE_PROGRAM, "-S", FIRMWARE_SOURCE_DIR, "-B", build.string(),
                                       "-DCMAKE_TOOLCHAIN_FILE=" + std::string(ARM_TOOLCHAIN_FILE),
                                       "-DCMAKE_BUILD_TYPE=Release", "-DKIOSK_IMAGE_DIR=" + image().string(),
                                       "-DKIOSK_CONTENT_INCLUDE_DIR=" + made_header().parent_path().string()});
        ASSERT_EQ(configure.status, 0) << configure.out << configure.err;
        const Outcome compile = run({CMAKE_PROGRAM, "--build", build.string(), "-j", "2"});
        ASSERT_EQ(compile.status, 0) << compile.out << compile.err;
    }

    // The pictures beside the new image; the bank is the build's.
    void lay_out_memory_images() {
        fs::create_symlink(fs::path(KIOSK_IMAGE_DIR) / "syllables.bin", image() / "syllables.bin");
        fs::copy_file(fs::path(KIOSK_IMAGE_DIR) / "manifest.txt", image() / "manifest.txt");
    }
};

TEST_F(VariantImage, SaysAndShowsWhatTheContentFolderHolds) {
    // Files of the test's own, whatever the museum's folder holds.
    write(content() / "variant_es.txt", kNewText);
    write(content() / "variant.png", stripes_png());
    set_in_manifest("pikachu", "text_es", "variant_es.txt");
    set_in_manifest("pikachu", "title_es", kNewTitle);
    set_in_manifest("pikachu", "picture", "variant.png");
    const Outcome made = make_content();
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_NO_FATAL_FAILURE(build_firmware());
    lay_out_memory_images();

    const fs::path audio = scratch() / "board.wav";
    const Outcome board = run_board(image() / "kiosk.elf", scratch(),
                                    "until-quiet 1500ms\npress 0\nwait 500ms\nscreenshot " +
                                        (scratch() / "menu.png").string() + "\npress 0\nwait 1500ms\nscreenshot " +
                                        (scratch() / "picture.png").string() + "\nuntil-quiet 1500ms\nquit\n",
                                    audio);
    ASSERT_EQ(board.status, 0) << board.err;

    // What the board played holds the new narration, sample for sample as say renders it.
    const fs::path said = scratch() / "said.wav", before = scratch() / "before.wav";
    ASSERT_EQ(
        run({SAY_PROGRAM, "--narration", "pikachu_es", "--content", content().string(), "-o", said.string()}).status,
        0);
    ASSERT_EQ(run({SAY_PROGRAM, "--narration", "pikachu_es", "-o", before.string()}).status, 0);
    const std::vector<std::int16_t> played = wav_samples(audio), new_text = wav_samples(said);
    ASSERT_FALSE(new_text.empty());
    EXPECT_NE(new_text, wav_samples(before)) << "the edit changes what is said";
    EXPECT_NE(find_samples(played, new_text), std::string::npos) << "the board did not play say's rendering";

    // The new title on its row, drawn as the firmware's own drawing code draws it.
    const content_report::GreyRaster menu = content_report::GreyRaster::read_png(scratch() / "menu.png");
    std::memset(lcd_buffer, 0, sizeof lcd_buffer);
    const std::string drawn = MENU_TITLE("1", "") + kNewTitleLatin1;
    lcd_puts(MENU_TITLE_X, 48, BLACK, drawn.c_str());
    int title_differences = 0;
    for (int y = 48; y < 64; ++y)
        for (int x = 0; x < LCD_WIDTH; ++x) {
            const int level = (lcd_buffer[y * LCD_ROW_BYTES + x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
            title_differences += menu.at(x, y) != 255 - 17 * level;
        }
    EXPECT_EQ(title_differences, 0) << "pixels of the title's row that differ";

    // The content's picture fills the screen, the clock's cells aside.
    std::string problem;
    const std::string bmp = contents(image() / "picachu.bmp");
    const auto picture =
        bmp4::decode(std::span(reinterpret_cast<const std::uint8_t*>(bmp.data()), bmp.size()), problem);
    ASSERT_TRUE(picture) << problem;
    const content_report::GreyRaster screen = content_report::GreyRaster::read_png(scratch() / "picture.png");
    int picture_differences = 0;
    for (int y = 0; y < LCD_HEIGHT; ++y)
        for (int x = 0; x < LCD_WIDTH; ++x)
            if (!(y >= 224 && x >= 252 && x < 316)) picture_differences += screen.at(x, y) != 17 * picture->at(x, y);
    EXPECT_EQ(picture_differences, 0) << "pixels of the screen that differ from the content's picture";
}

}  // namespace
}  // namespace exhibition_test

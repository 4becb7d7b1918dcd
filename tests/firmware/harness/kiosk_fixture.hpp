// The kiosk running from main with its pictures and bank, seen as a visitor and an
// administrator see it: text read back off the panel with the image's own font, the
// codec's output compared with the recordings of the units a text should produce.
#pragma once

#include "harness/board_fixture.hpp"

#include "front/instruments/sound_gaps.hpp"
#include "front/instruments/unit_recorder.hpp"

#include <string>
#include <vector>

namespace boardtest {

class KioskFixture : public BoardTest {
protected:
    void SetUp() override {}
    // A fresh board booted from its flash, at a fixed date and time from main on, run until the
    // language menu has been drawn and the welcome spoken; the serial output and the audio
    // heard so far are cleared. The units played and the sound's gaps are followed from main on,
    // as --stats follows them.
    void boot_to_language_menu();

    void press(unsigned key, emu::Time hold = 120 * emu::kTicksPerMs);
    void bounce(unsigned key);
    // Types a line on the console and runs until the firmware has answered.
    void type(const std::string& bytes);
    // Runs until the codec has sounded and then stayed silent for 300 ms (at most a minute).
    void wait_until_quiet();

    // The characters the panel shows at (x, y), cell by cell, in normal (1) or double (2) size;
    // a cell that shows no glyph reads emu::kUnreadableCell, a blank one ' '.
    std::string text_at(int x, int y, int count, int scale = 1);
    // The frame buffer holds the picture file of the image folder as the panel shows it
    // (the clock's cells aside).
    void expect_screen_is_picture(const std::string& bmp_file);

    std::string welcome() { return text("texto_presentacion"); }
    std::string text(const std::string& symbol_name);  // a narration text of the image
    // Picture n (1 to 5) as the Spanish or the English menu lists it ("2 - Arbol bonito") and as
    // the console's list of pictures names it ("\n 2 - Arbol bonito:"), with the titles of the
    // content folder the image was built from.
    static std::string menu_line(int n, bool spanish);
    static std::string console_line(int n);
    // The bank slots the speech engine plays for `latin1`, in order.
    std::vector<unsigned> units_of(const std::string& latin1);
    // What was heard since `heard` was last cleared equals those units' recordings, whole,
    // one after another.
    void expect_heard(const std::vector<unsigned>& units);

    std::vector<emu::AudioFrame> heard;
    std::string serial;
    emu::UnitRecorder units;
    emu::SoundGaps sound_gaps;

private:
    emu::Connection codec_listener_;
};

}  // namespace boardtest

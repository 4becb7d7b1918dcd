#include "harness/kiosk_fixture.hpp"

#include "front/control/screen_text.hpp"
#include "front/host/rtc_battery.hpp"
#include "spoken_units.hpp"

#include "exhibition.hpp"

#include <cstring>
#include <fstream>
#include <iterator>

namespace boardtest {
namespace {
constexpr std::uint32_t kSlot = emu::kSyllableBank.slot_bytes;
}

void KioskFixture::boot_to_language_menu() {
    sound_gaps.detach();
    units.detach();
    start_from_flash();
    units.attach(*board);
    sound_gaps.attach(*board, units);
    board->rtc.set_counters(*emu::parse_rtc_date_time("2026-12-22T10:04:58"));
    board->uart0.transmitted.connect([this](std::uint8_t byte) { serial.push_back(static_cast<char>(byte)); });
    codec_listener_ = board->codec.add_output_listener(
        [this](emu::Time, emu::AudioFrame frame, std::uint64_t count) { heard.insert(heard.end(), count, frame); });
    wait_until_quiet();
    serial.clear();
}

void KioskFixture::press(unsigned key, emu::Time hold) {
    board->keypad.press(key);
    run_for(hold);
    board->keypad.release(key);
}

void KioskFixture::bounce(unsigned key) {
    board->keypad.bounce(key, 10 * emu::kTicksPerMs);
    run_for(20 * emu::kTicksPerMs);
}

void KioskFixture::type(const std::string& bytes) {
    board->uart0.send_to_board(bytes);
    run_for(static_cast<emu::Time>(bytes.size()) * 100 * emu::kTicksPerUs + 150 * emu::kTicksPerMs);
}

void KioskFixture::wait_until_quiet() {
    // Done speaking: the firmware has stopped feeding the interface (its transmit FIFO has
    // played nothing new for 300 ms), after having played something. Silence inside a text
    // (a full stop's pause) is still fed.
    const emu::Time quiet = 300 * emu::kTicksPerMs, limit = board->now() + 60 * emu::kTicksPerSecond;
    board->iis.sync();
    std::uint64_t frames = board->iis.frames();
    emu::Time last_change = board->now();
    bool played = false;
    while (board->now() < limit) {
        run_for(50 * emu::kTicksPerMs);
        board->iis.sync();
        if (board->iis.frames() != frames) {
            frames = board->iis.frames();
            played = true;
            last_change = board->now();
        }
        if (played && board->now() - last_change >= quiet) return;
    }
    ADD_FAILURE() << "the kiosk did not finish speaking within a minute";
}

std::string KioskFixture::text_at(int x, int y, int count, int scale) {
    return emu::ScreenFont::of(*board).read(board->panel(), {x, y, scale}, count);
}

void KioskFixture::expect_screen_is_picture(const std::string& bmp_file) {
    std::ifstream in(image_dir() + "/" + bmp_file, std::ios::binary);
    ASSERT_TRUE(in) << bmp_file;
    std::vector<std::uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bmp.size(), 54u);
    std::uint32_t offset = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | static_cast<std::uint32_t>(bmp[13]) << 24;
    ASSERT_LE(offset + 38400u, bmp.size());
    const std::uint8_t* fb = board->cpu.host_pointer(symbol("lcd_buffer"), 38400);
    int wrong = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 160; ++x) {
            if (y >= 224 && x >= 126 && x < 158) continue;  // the clock's eight cells
            std::uint8_t expected = static_cast<std::uint8_t>(~bmp[offset + (239 - y) * 160 + x]);
            if (fb[y * 160 + x] != expected) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "bytes of the screen that differ from " << bmp_file;
}

std::string KioskFixture::text(const std::string& symbol_name) {
    const char* p = reinterpret_cast<const char*>(board->cpu.host_pointer(symbol(symbol_name), 2000));
    return std::string(p, strnlen(p, 2000));
}

namespace {
const exhibition::Picture& content_picture(int n) {
    static const exhibition::Exhibition content = exhibition::load_exhibition(KIOSK_CONTENT_DIR);
    return content.pictures.at(static_cast<std::size_t>(n - 1));
}
}  // namespace

std::string KioskFixture::menu_line(int n, bool spanish) {
    const exhibition::Picture& picture = content_picture(n);
    return std::to_string(n) + " - " + (spanish ? picture.title_es.bytes : picture.title_en.bytes);
}

std::string KioskFixture::console_line(int n) {
    return "\n " + std::to_string(n) + " - " + content_picture(n).console_title.bytes + ":";
}

std::vector<unsigned> KioskFixture::units_of(const std::string& latin1) {
    const std::vector<std::size_t> units = syllables::units_spoken(latin1);
    return {units.begin(), units.end()};
}

void KioskFixture::expect_heard(const std::vector<unsigned>& units) {
    std::vector<emu::AudioFrame> expected;
    for (unsigned u : units) {
        const std::uint8_t* slot = board->cpu.host_pointer(emu::kSyllableBank.slot(u), kSlot);
        for (std::uint32_t i = 0; i + 8 <= kSlot; ++i)
            if (std::memcmp(slot + i, "data", 4) == 0) {
                std::uint32_t n =
                    slot[i + 4] | slot[i + 5] << 8 | slot[i + 6] << 16 | static_cast<std::uint32_t>(slot[i + 7]) << 24;
                n = std::min<std::uint32_t>(n, kSlot - i - 8);
                std::size_t at = expected.size();
                expected.resize(at + n / 4);
                std::memcpy(&expected[at], slot + i + 8, (n / 4) * 4);
                break;
            }
    }
    // Silent frames are left out on both sides: the sound is the same whether or not the
    // interface ran dry for a moment between frames (stutter is measured elsewhere).
    auto sounding = [](const std::vector<emu::AudioFrame>& f) {
        std::vector<emu::AudioFrame> out;
        for (const emu::AudioFrame& frame : f)
            if (!(frame == emu::AudioFrame{})) out.push_back(frame);
        return out;
    };
    std::vector<emu::AudioFrame> got = sounding(heard);
    expected = sounding(expected);
    EXPECT_EQ(got.size(), expected.size()) << "frames heard vs the units' recordings";
    EXPECT_TRUE(got == expected) << "the audio is not those units' recordings, in order";
}

}  // namespace boardtest

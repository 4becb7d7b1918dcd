// The display's fast paths on the real image (text a row at a time from expansion tables, the
// clear and the wallpaper copy in multiple-register transfers) against the plain rules they
// replace: every pixel of a cell by the one-byte read-modify-write, every wallpaper byte
// complemented on its own, bottom row first. The expected frame buffer is worked out here by
// those rules, from a buffer filled with a pattern, so that every byte an operation must
// leave alone (the neighbours' nibbles at an odd x included) is checked too.
#include "display_fixture.hpp"
#include "front/host/rtc_battery.hpp"

#include <cstdio>
#include <string>
#include <vector>

using namespace boardtest;

namespace {

using Frame = std::vector<std::uint8_t>;

Frame pattern(std::uint32_t seed, std::size_t size = kBufferBytes) {
    Frame f(size);
    for (std::uint8_t& b : f) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return f;
}

// The frame buffer as the rules leave it. Coordinates are 32-bit, as the firmware walks them.
struct ReferenceFrame {
    Frame bytes;
    const std::uint8_t* font;

    void pixel(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
        if (x >= 320 || y >= 240) return;  // off the screen: dropped
        std::uint8_t& b = bytes[y * 160 + x / 2];
        unsigned shift = x % 2 == 0 ? 4 : 0;
        b = static_cast<std::uint8_t>((b & ~(0xF << shift)) | ((c & 0xF) << shift));
    }
    void character(std::uint32_t x, std::uint32_t y, std::uint32_t c, std::uint8_t code, unsigned scale) {
        const std::uint8_t* glyph = font + code * 16;
        for (std::uint32_t line = 0; line < 16 * scale; ++line)
            for (std::uint32_t column = 0; column < 8 * scale; ++column)
                pixel(x + column, y + line, glyph[line / scale] & (0x80 >> (column / scale)) ? c : 0);
    }
    // Characters 8 (or 16) pixels apart, stopping at the right edge.
    void text(std::uint32_t x, std::uint32_t y, std::uint32_t c, const std::string& s, unsigned scale) {
        for (unsigned char ch : s) {
            if (x >= 320) break;
            character(x, y, c, ch, scale);
            x += 8 * scale;
        }
    }
    void wallpaper(const std::uint8_t* pixels) {
        for (int ySrc = 0; ySrc < 240; ++ySrc)
            for (int x = 0; x < 160; ++x)
                bytes[(239 - ySrc) * 160 + x] = static_cast<std::uint8_t>(~pixels[ySrc * 160 + x]);
    }
};

// Where a first difference lies, for a failure message.
std::string first_difference(const Frame& got, const Frame& want) {
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i]) {
            char text[120];
            std::snprintf(text, sizeof text, "byte %zu (row %zu, pixels %zu and %zu) is 0x%02x, expected 0x%02x", i,
                          i / 160, i % 160 * 2, i % 160 * 2 + 1, got[i], want[i]);
            return text;
        }
    return "";
}

class FastDrawingTest : public DisplayTest {
protected:
    Frame read(std::uint32_t address, std::uint32_t n) {
        const std::uint8_t* p = board->cpu.host_pointer(address, n);
        return Frame(p, p + n);
    }
    // The firmware's buffer and the reference both start from the same pattern.
    ReferenceFrame start_from(std::uint32_t seed) {
        Frame start = pattern(seed);
        std::memcpy(bytes(), start.data(), kBufferBytes);
        return ReferenceFrame{start, expected.font};
    }
    Frame frame() { return read(buffer, kBufferBytes); }
    // The memory just before and just after the frame buffer, which no drawing may touch (the
    // number operations' own buffers aside, which the link places after it).
    Frame surroundings() {
        Frame around = read(buffer - kGuard, kGuard);
        Frame after = read(buffer + kBufferBytes, kGuard);
        around.insert(around.end(), after.begin(), after.end());
        return around;
    }
    // Lets interrupts come for `duration` while the main flow spins in place, then parks the
    // processor again.
    void idle_for(emu::Time duration) {
        std::uint32_t loop = scratch(4);
        poke32(loop, 0xEAFFFFFE);  // b .
        board->cpu.set_pc(loop);
        run_for(duration);
        board->cpu.set_pc(emu::kHaltAddress);
    }

    static constexpr std::uint32_t kGuard = 64;
};

struct TextCase {
    std::string what;
    const char* operation;
    std::uint32_t x, y, color;
    std::string text;         // the string drawn, or the character code / number as text
    std::uint32_t value = 0;  // a character code or a number
};

// Every glyph, a line of text at a time at every layout of a cell: word-, half-word- and
// byte-aligned columns and odd columns, where the cell starts in the low nibble of a byte.
std::vector<TextCase> every_glyph_cases() {
    std::vector<TextCase> cases;
    std::string all;
    for (int code = 1; code < 256; ++code) all += static_cast<char>(code);
    for (unsigned scale = 1; scale <= 2; ++scale) {
        std::size_t per_line = scale == 1 ? 38 : 19;  // room for a start column up to 7
        for (std::size_t at = 0, line = 0; at < all.size(); at += per_line, ++line) {
            std::uint32_t x = static_cast<std::uint32_t>(line % 8);
            std::uint32_t y = static_cast<std::uint32_t>(line * 16 * scale % (240 - 16 * scale + 1));
            std::string what = (scale == 1 ? "glyphs from " : "doubled glyphs from ") + std::to_string(at + 1) +
                               " at x " + std::to_string(x);
            cases.push_back({what, scale == 1 ? "lcd_puts" : "lcd_puts_x2", x, y,
                             static_cast<std::uint32_t>(BLACK - line % 3 * 5), all.substr(at, per_line)});
        }
    }
    return cases;
}

TEST_F(FastDrawingTest, TextLeavesTheBufferAsPixelByPixel) {
    std::vector<TextCase> cases = {
        {"word-aligned cell", "lcd_putchar", 0, 0, BLACK, "", 'A'},
        {"byte-aligned cell", "lcd_putchar", 2, 17, BLACK, "", 'W'},
        {"half-word-aligned cell", "lcd_putchar", 4, 40, LIGHTGRAY, "", 'g'},
        {"byte-aligned cell at 3", "lcd_putchar", 6, 100, BLACK, "", '%'},
        {"odd x merges the neighbours' nibbles", "lcd_putchar", 1, 50, BLACK, "", '%'},
        {"odd x at 3", "lcd_putchar", 3, 51, DARKGRAY, "", 0xF1},
        {"odd x at 5", "lcd_putchar", 5, 52, BLACK, "", '@'},
        {"odd x at 7", "lcd_putchar", 7, 53, LIGHTGRAY, "", 'M'},
        {"the clock's first cell", "lcd_putchar", 252, 224, BLACK, "", '0'},
        {"white ink", "lcd_putchar", 100, 100, WHITE, "", 'H'},
        {"colour above 15 keeps its low bits", "lcd_putchar", 100, 100, 0x1A, "", 'H'},
        {"colour 0xF5", "lcd_putchar", 101, 100, 0xF5, "", 'H'},
        {"code 0", "lcd_putchar", 8, 8, BLACK, "", 0},
        {"code 0xFF", "lcd_putchar", 8, 8, BLACK, "", 0xFF},
        {"bottom-right cell", "lcd_putchar", 312, 224, BLACK, "", '#'},
        {"odd x one pixel past the right edge", "lcd_putchar", 313, 224, BLACK, "", '#'},
        {"half a cell past the right edge", "lcd_putchar", 316, 10, BLACK, "", 'M'},
        {"last column", "lcd_putchar", 319, 10, BLACK, "", 'M'},
        {"off the right edge", "lcd_putchar", 320, 10, BLACK, "", 'M'},
        {"16-bit x", "lcd_putchar", 65535, 10, BLACK, "", 'M'},
        {"one row below the bottom", "lcd_putchar", 40, 225, BLACK, "", 'g'},
        {"last row", "lcd_putchar", 41, 239, BLACK, "", '|'},
        {"off the bottom", "lcd_putchar", 40, 240, BLACK, "", 'g'},
        {"doubled, word-aligned", "lcd_putchar_x2", 0, 0, BLACK, "", 'A'},
        {"doubled, byte-aligned", "lcd_putchar_x2", 2, 33, DARKGRAY, "", 0xD1},
        {"doubled, half-word-aligned", "lcd_putchar_x2", 4, 60, BLACK, "", 'j'},
        {"doubled, odd x", "lcd_putchar_x2", 1, 90, BLACK, "", '%'},
        {"doubled, odd x at 7", "lcd_putchar_x2", 7, 120, 0x3C, "", 'Q'},
        {"doubled, bottom-right cell", "lcd_putchar_x2", 304, 208, BLACK, "", '8'},
        {"doubled, odd x past the right edge", "lcd_putchar_x2", 305, 100, BLACK, "", '8'},
        {"doubled, past the bottom", "lcd_putchar_x2", 100, 209, BLACK, "", 'y'},
        {"string across the right edge", "lcd_puts", 300, 30, BLACK, "ABCDEF"},
        {"odd string across the right edge", "lcd_puts", 301, 30, LIGHTGRAY, "ABCDEF"},
        {"string below the bottom", "lcd_puts", 10, 230, BLACK, "gjpqy"},
        {"empty string", "lcd_puts", 10, 10, BLACK, ""},
        {"the clock", "lcd_puts", 252, 224, BLACK, "23:59:58"},
        {"doubled string across the right edge", "lcd_puts_x2", 290, 64, BLACK, "XYZ"},
        {"doubled odd string", "lcd_puts_x2", 3, 64, DARKGRAY,
         "Espa\xF1"
         "a"},
        {"most negative number", "lcd_putint", 5, 20, BLACK, "-2147483648", static_cast<std::uint32_t>(INT32_MIN)},
        {"zero", "lcd_putint", 6, 20, BLACK, "0", 0},
        {"positive", "lcd_putint", 252, 224, BLACK, "12345", 12345},
        {"negative, doubled, odd x", "lcd_putint_x2", 1, 100, BLACK, "-42", static_cast<std::uint32_t>(-42)},
        {"hexadecimal", "lcd_puthex", 3, 200, LIGHTGRAY, "deadbeef", 0xDEADBEEF},
        {"hexadecimal, doubled", "lcd_puthex_x2", 6, 150, BLACK, "abc", 0xABC},
    };
    for (const TextCase& c : every_glyph_cases()) cases.push_back(c);

    std::uint32_t seed = 1;
    for (const TextCase& c : cases) {
        ReferenceFrame want = start_from(seed++);
        Frame around = surroundings();
        std::string op = c.operation;
        unsigned scale = op.ends_with("_x2") ? 2 : 1;
        if (op.starts_with("lcd_putchar")) {
            call(op, {c.x, c.y, c.color, c.value});
            want.character(c.x, c.y, c.color, static_cast<std::uint8_t>(c.value), scale);
        } else if (op.starts_with("lcd_puts")) {
            call(op, {c.x, c.y, c.color, scratch_string(c.text)});
            want.text(c.x, c.y, c.color, c.text, scale);
        } else {
            call(op, {c.x, c.y, c.color, c.value});
            want.text(c.x, c.y, c.color, c.text, scale);
            around = surroundings();  // the number was formatted in its buffer
        }
        EXPECT_EQ(surroundings(), around) << c.what << ": memory beside the frame buffer changed";
        EXPECT_EQ(first_difference(frame(), want.bytes), "")
            << c.what << " (" << c.operation << " at " << c.x << ", " << c.y << ")";
    }
}

TEST_F(FastDrawingTest, ClearZeroesEveryByte) {
    start_from(7);
    Frame around = surroundings();
    call("lcd_clear");
    EXPECT_EQ(frame(), Frame(kBufferBytes, 0));
    EXPECT_EQ(surroundings(), around);
}

// A 320x240 4-bit BMP header pointing at `offset`, with patterned pixel data, at `address`.
void put_picture(std::uint8_t* at, std::uint32_t offset, std::uint32_t seed) {
    Frame header(54, 0);
    header[0] = 'B';
    header[1] = 'M';
    auto put32 = [&](std::size_t i, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) header[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    put32(10, offset);
    put32(14, 40);
    put32(18, 320);
    put32(22, 240);
    header[26] = 1;
    header[28] = 4;
    std::memcpy(at, header.data(), header.size());
    Frame pixels = pattern(seed);
    std::memcpy(at + offset, pixels.data(), pixels.size());
}

TEST_F(FastDrawingTest, WallpaperLeavesTheBufferAsByteByByte) {
    constexpr std::uint32_t kSlot = emu::kPictureSlots.slot(1),
                            kEndOfSlot = emu::kPictureSlots.slot_bytes - kBufferBytes;
    struct Case {
        std::uint32_t address, offset;  // the pixel data's alignment is (address + offset) % 4
    };
    const Case cases[] = {
        {kSlot, 118},
        {kSlot, 54},
        {kSlot, 120},
        {kSlot, 119},
        {kSlot, 121},
        {kSlot, kEndOfSlot},
        {kSlot + 1, 118},
        {kSlot + 2, 118},
        {kSlot + 3, 118},
        {kSlot + 1, kEndOfSlot},
        {kSlot + 2, kEndOfSlot},
        {kSlot + 3, kEndOfSlot},
    };
    std::uint32_t seed = 100;
    for (const Case& c : cases) {
        std::uint8_t* slot = board->cpu.host_pointer(kSlot, 0x20000);
        std::memset(slot, 0xEE, 0x20000);
        put_picture(slot + (c.address - kSlot), c.offset, seed);
        ReferenceFrame want = start_from(seed++);
        want.wallpaper(slot + (c.address - kSlot) + c.offset);
        Frame around = surroundings();

        // Nothing between the header and the pixel data, and nothing after them, is read.
        std::uint32_t data = c.address + c.offset;
        const emu::Cpu::Watchpoint watched[] = {{c.address + 34, data - (c.address + 34), true, false},
                                                {data + kBufferBytes, 64, true, false}};
        std::string stray;
        for (const auto& w : watched) board->cpu.add_watchpoint(w);
        board->cpu.debugger.connect([&](emu::Cpu::DebugStop s) {
            if (s != emu::Cpu::DebugStop::Watchpoint || !stray.empty() || !board->cpu.watch_hit()) return;
            char text[40];
            std::snprintf(text, sizeof text, "read of 0x%08x", board->cpu.watch_hit()->address);
            stray = text;
        });
        call("lcd_putWallpaper", {c.address});
        board->cpu.debugger.disconnect();
        for (const auto& w : watched) board->cpu.remove_watchpoint(w);

        EXPECT_EQ(first_difference(frame(), want.bytes), "")
            << "picture at slot + " << c.address - kSlot << ", offset " << c.offset;
        EXPECT_EQ(stray, "") << "picture at slot + " << c.address - kSlot << ", offset " << c.offset;
        EXPECT_EQ(surroundings(), around) << "picture at slot + " << c.address - kSlot << ", offset " << c.offset;
    }
}

// The tick handler, run by a real tick, draws the clock's eight cells and writes nothing else.
TEST_F(FastDrawingTest, TheTickWritesOnlyTheClocksCells) {
    board->rtc.set_counters(*emu::parse_rtc_date_time("2026-12-22T12:05:07"));
    Frame before = pattern(42);
    std::memcpy(bytes(), before.data(), kBufferBytes);
    call("rtc_open", {symbol("isr_tick"), 127});
    const auto& ticks = board->irq_timing.records()[20];
    std::uint64_t served = ticks.count;
    for (int i = 0; i < 150 && ticks.count == served; ++i) idle_for(10 * emu::kTicksPerMs);
    ASSERT_EQ(ticks.count, served + 1) << "one tick within 1.5 s";

    Frame after = frame();
    for (std::uint32_t i = 0; i < kBufferBytes; ++i) {
        bool in_clock = i / 160 >= 224 && i % 160 >= 126 && i % 160 < 158;
        if (!in_clock) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i << " (row " << i / 160 << ") outside the clock";
        }
    }
    std::string shown;
    for (const char* time : {"12:05:07", "12:05:08"}) {
        ReferenceFrame want{before, expected.font};
        want.text(252, 224, BLACK, time, 1);
        if (after == want.bytes) shown = time;
    }
    EXPECT_NE(shown, "") << "the cells hold neither 12:05:07 nor 12:05:08 as the font draws them";
}

}  // namespace

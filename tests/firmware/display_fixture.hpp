// Board tests of the display on the real image: the firmware's drawing read back from
// `lcd_buffer` and from the panel's picture, against a screen the test works out itself.
#pragma once

#include "harness/board_fixture.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace boardtest {

constexpr int kWidth = 320, kHeight = 240;
constexpr std::uint32_t kBufferBytes = kWidth * kHeight / 2;
constexpr std::uint8_t WHITE = 0x0, LIGHTGRAY = 0x5, DARKGRAY = 0xA, BLACK = 0xF;

using Levels = std::array<std::uint8_t, kWidth * kHeight>;  // row by row from the top, 0 white

// What the screen should show, worked out from the drawing rules rather than by the
// firmware's code; text takes its glyphs from the font table in the image.
struct ExpectedScreen {
    Levels levels{};
    const std::uint8_t* font = nullptr;

    void pixel(int x, int y, int c) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
            levels[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(c);
    }
    void rect(int x0, int y0, int x1, int y1, int c) {  // filled, corners inclusive
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) pixel(x, y, c);
    }
    // Opaque cells of 8x16 font pixels, each `scale` x `scale` screen pixels.
    void text(int x, int y, int c, std::string_view s, int scale = 1) {
        for (unsigned char ch : s) {
            for (int row = 0; row < 16; ++row)
                for (int column = 0; column < 8; ++column) {
                    bool ink = font[ch * 16 + row] & (0x80 >> column);
                    rect(x + column * scale, y + row * scale, x + column * scale + scale - 1,
                         y + row * scale + scale - 1, ink ? c : WHITE);
                }
            x += 8 * scale;
        }
    }
};

// The first differing pixels, for a failure message; empty when the two are the same.
inline std::string differences(const Levels& got, const Levels& want) {
    std::ostringstream out;
    int count = 0;
    for (int i = 0; i < kWidth * kHeight; ++i)
        if (got[i] != want[i] && ++count <= 8)
            out << "(" << i % kWidth << ", " << i / kWidth << ") is " << int(got[i]) << ", expected " << int(want[i])
                << "; ";
    if (count > 8) out << "... " << count << " pixels differ";
    return out.str();
}

class DisplayTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        call("sys_init");
        call("lcd_init");
        buffer = symbol("lcd_buffer");
        expected.font = board->cpu.host_pointer(symbol("font"), 4096);
    }

    // Up to six word arguments: the fifth and sixth go on the stack.
    void call_args(const std::string& name, std::vector<std::uint32_t> a) {
        a.resize(6, 0);
        begin_call(name, {a[0], a[1], a[2], a[3]});
        std::uint32_t sp = emu::BootStacks::kSvc - 8;
        board->cpu.set_reg(emu::Reg::Sp, sp);
        poke32(sp, a[4]);
        poke32(sp + 4, a[5]);
        finish_call();
    }
    std::uint8_t* bytes() { return board->cpu.host_pointer(buffer, kBufferBytes); }
    void fill_buffer(std::uint8_t value) { std::memset(bytes(), value, kBufferBytes); }
    // The buffer decoded by its packing: byte y * 160 + x / 2, the even column in the high nibble.
    Levels in_buffer() {
        Levels levels{};
        const std::uint8_t* b = bytes();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t byte = b[y * 160 + x / 2];
                levels[static_cast<std::size_t>(y * kWidth + x)] = (x % 2 == 0) ? byte >> 4 : byte & 0xF;
            }
        return levels;
    }
    std::uint8_t at(const Levels& levels, int x, int y) { return levels[static_cast<std::size_t>(y * kWidth + x)]; }

    std::uint32_t buffer = 0;
    ExpectedScreen expected;
};

}  // namespace boardtest

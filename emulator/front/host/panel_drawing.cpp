#include "front/host/panel_drawing.hpp"

#include "front/host/window_font.hpp"

#include <SDL.h>

namespace emu {

const std::array<KeyCap, 16> kKeyCaps = {{
    {0x0, '0', '1'},
    {0x1, '1', '2'},
    {0x2, '2', '3'},
    {0x3, '3', '4'},
    {0x4, '4', 'Q'},
    {0x5, '5', 'W'},
    {0x6, '6', 'E'},
    {0x7, '7', 'R'},
    {0x8, '8', 'A'},
    {0x9, '9', 'S'},
    {0xA, 'A', 'D'},
    {0xB, 'B', 'F'},
    {0xC, 'C', 'Z'},
    {0xD, 'D', 'X'},
    {0xE, 'E', 'C'},
    {0xF, 'F', 'V'},
}};

std::optional<unsigned> keypad_key_for(char key) {
    char upper = (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
    for (const KeyCap& k : kKeyCaps)
        if (k.keyboard == upper) return k.scancode;
    return std::nullopt;
}

WindowLayout::Rect WindowLayout::key_rect(unsigned scancode) {
    int row = static_cast<int>(scancode / 4), column = static_cast<int>(scancode % 4);
    return {kKeypadX + column * (kKeySize + kKeyGap), kKeypadY + row * (kKeySize + kKeyGap), kKeySize, kKeySize};
}

std::optional<unsigned> WindowLayout::key_at(int x, int y) {
    for (const KeyCap& k : kKeyCaps) {
        Rect r = key_rect(k.scancode);
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return k.scancode;
    }
    return std::nullopt;
}

namespace {

struct Colour {
    std::uint8_t r, g, b;
};
constexpr Colour kBackground{0x2B, 0x3A, 0x2F};  // the board's green
constexpr Colour kKeyFace{0xE8, 0xE4, 0xD8}, kKeyDown{0x9C, 0x98, 0x8C}, kKeyText{0x20, 0x20, 0x20};
constexpr Colour kLabel{0xF0, 0xF0, 0xF0}, kHint{0x50, 0x50, 0xC0};
constexpr Colour kLedOn{0xFF, 0x30, 0x20}, kLedOff{0x40, 0x18, 0x14};
constexpr Colour kSegmentOn{0xFF, 0x40, 0x20}, kSegmentOff{0x3A, 0x22, 0x1E}, kDisplayFace{0x10, 0x10, 0x10};

void fill(SDL_Renderer* r, int x, int y, int w, int h, Colour c) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 0xFF);
    SDL_Rect rect{x, y, w, h};
    SDL_RenderFillRect(r, &rect);
}

void text(SDL_Renderer* r, int x, int y, const std::string& s, int scale, Colour c) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, 0xFF);
    for (char ch : s) {
        const Glyph& g = glyph(ch);
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                if (g.rows[row] & (0x10 >> col)) {
                    SDL_Rect px{x + col * scale, y + row * scale, scale, scale};
                    SDL_RenderFillRect(r, &px);
                }
        x += kGlyphAdvance * scale;
    }
}

int text_width(const std::string& s, int scale) { return static_cast<int>(s.size()) * kGlyphAdvance * scale - scale; }

// Segment a..g and the decimal point as latch bits 0..7; a segment is lit where its bit is 0.
void draw_seven_segment(SDL_Renderer* r, int x, int y, std::uint8_t latch) {
    constexpr int w = 56, h = 96, t = 8;
    fill(r, x - 10, y - 10, w + 36, h + 20, kDisplayFace);
    auto seg = [&](unsigned bit, int sx, int sy, int sw, int sh) {
        fill(r, x + sx, y + sy, sw, sh, (latch >> bit) & 1 ? kSegmentOff : kSegmentOn);
    };
    seg(0, t, 0, w - 2 * t, t);                          // a
    seg(1, w - t, t, t, h / 2 - t - t / 2);              // b
    seg(2, w - t, h / 2 + t / 2, t, h / 2 - t - t / 2);  // c
    seg(3, t, h - t, w - 2 * t, t);                      // d
    seg(4, 0, h / 2 + t / 2, t, h / 2 - t - t / 2);      // e
    seg(5, 0, t, t, h / 2 - t - t / 2);                  // f
    seg(6, t, h / 2 - t / 2, w - 2 * t, t);              // g
    seg(7, w + 6, h - t, t, t);                          // dp
}

}  // namespace

void draw_board(SDL_Renderer* r, SDL_Texture* panel, const Board& board, const std::array<bool, 16>& held,
                const std::string& status) {
    using L = WindowLayout;
    fill(r, 0, 0, L::kWidth, L::kHeight, kBackground);

    // The panel: 16 greys, as the LCD controller drives it.
    Picture picture = board.panel();
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(panel, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < 240; ++y) {
            auto* row = static_cast<std::uint8_t*>(pixels) + y * pitch;
            for (int x = 0; x < 320; ++x) {
                std::uint8_t grey = picture.luminance(x, y);
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey;
            }
        }
        SDL_UnlockTexture(panel);
    }
    fill(r, L::kMargin - 4, L::kMargin - 4, L::kPanelWidth + 8, L::kPanelHeight + 8, {0x10, 0x10, 0x10});
    SDL_Rect panelrect{L::kMargin, L::kMargin, L::kPanelWidth, L::kPanelHeight};
    SDL_RenderCopy(r, panel, nullptr, &panelrect);

    // The keypad, with each key's keyboard key in its corner.
    for (const KeyCap& k : kKeyCaps) {
        L::Rect kr = L::key_rect(k.scancode);
        fill(r, kr.x, kr.y, kr.w, kr.h, held[k.scancode] ? kKeyDown : kKeyFace);
        std::string label(1, k.label);
        text(r, kr.x + (kr.w - text_width(label, 5)) / 2, kr.y + 12, label, 5, kKeyText);
        text(r, kr.x + kr.w - 14, kr.y + kr.h - 17, std::string(1, k.keyboard), 2, kHint);
    }
    int below = L::kKeypadY + L::kKeypadSide + 12;
    text(r, L::kKeypadX, below, "KEYS ON THE KEYBOARD: 1234 QWER ASDF ZXCV", 1, kLabel);

    // LEDs and the seven-segment display.
    int leds_y = below + 28;
    fill(r, L::kKeypadX, leds_y, 28, 28, board.leds.left() ? kLedOn : kLedOff);
    fill(r, L::kKeypadX + 60, leds_y, 28, 28, board.leds.right() ? kLedOn : kLedOff);
    text(r, L::kKeypadX, leds_y + 36, "LED1", 1, kLabel);
    text(r, L::kKeypadX + 60, leds_y + 36, "LED2", 1, kLabel);
    draw_seven_segment(r, L::kKeypadX + L::kKeypadSide - 100, leds_y, board.segments.latch());

    text(r, L::kMargin, L::kStatusY + 4, status, 2, kLabel);
    text(r, L::kMargin, L::kStatusY + 24, "P PAUSE   F5 RESET   F12 SCREENSHOT   CLOSE THE WINDOW TO QUIT", 1, kLabel);
}

}  // namespace emu

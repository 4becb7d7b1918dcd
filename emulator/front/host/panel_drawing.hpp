// What the window shows, and where: the panel at an integer scale, the 4x4 keypad with each
// key's keyboard key, the two LEDs, the seven-segment display and the status lines, drawn with
// the window's built-in font.
#pragma once

#include "board/board.hpp"

#include <array>
#include <optional>
#include <string>

struct SDL_Renderer;
struct SDL_Texture;

namespace emu {

// The keypad as the board lays it out: rows 0-3, 4-7, 8-B, C-F; each key's host keyboard key
// sits in the same place of a 4x4 block of the keyboard.
struct KeyCap {
    unsigned scancode;  // KEYPAD_KEY0 .. KEYPAD_KEYF
    char label;         // '0'..'9', 'A'..'F'
    char keyboard;      // the host key that presses it
};
extern const std::array<KeyCap, 16> kKeyCaps;
// The scancode of the host key `key` ('1', 'q', ...), case-insensitive.
std::optional<unsigned> keypad_key_for(char key);

// The window's drawing, in window pixels.
struct WindowLayout {
    static constexpr int kScale = 2;
    static constexpr int kMargin = 16;
    static constexpr int kPanelWidth = 320 * kScale, kPanelHeight = 240 * kScale;
    static constexpr int kKeySize = 64, kKeyGap = 8;
    static constexpr int kKeypadX = kMargin * 2 + kPanelWidth, kKeypadY = kMargin;
    static constexpr int kKeypadSide = 4 * kKeySize + 3 * kKeyGap;
    static constexpr int kWidth = kKeypadX + kKeypadSide + kMargin;
    static constexpr int kStatusY = kMargin * 2 + kPanelHeight;
    static constexpr int kHeight = kStatusY + 40;
    // The key under window point (x, y), if any.
    static std::optional<unsigned> key_at(int x, int y);
    struct Rect {
        int x, y, w, h;
    };
    static Rect key_rect(unsigned scancode);
};

// Draws the whole window for `board` as it is now; `panel` is a 320x240 RGB24 streaming
// texture for the LCD's picture, `held` the keys shown down.
void draw_board(SDL_Renderer* renderer, SDL_Texture* panel, const Board& board, const std::array<bool, 16>& held,
                const std::string& status);

}  // namespace emu

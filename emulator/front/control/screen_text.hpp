// The panel read back as text, through the font the firmware draws with: the image's `font`,
// 256 glyphs of 8x16 pixels, one byte a row from the top, bit 7 the leftmost column. Text is
// drawn a whole cell at a time (ink where the glyph has a bit, white elsewhere), at normal size
// or doubled (every font pixel 2x2), so a cell shows a character exactly when its ink and paper
// are that glyph's: ink is any level but white, paper is white. Cells lie wherever the firmware
// put them, on no grid: (x, y) is a cell's top-left pixel.
#pragma once

#include "soc/lcd_controller.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

class Board;

// How a cell that shows no glyph reads (a picture, a drawing): a code the font leaves blank, so
// no cell ever reads as it otherwise.
inline constexpr char kUnreadableCell = '\x7F';

struct TextPlace {
    int x = 0, y = 0;
    int scale = 1;  // 1 normal (8x16), 2 double (16x32)
    bool operator==(const TextPlace&) const = default;
};

// A line of text found on the screen: cells side by side at one size, blank cells inside it
// read as spaces.
struct TextRun {
    TextPlace place;
    std::string text;  // ISO 8859-1
};

class ScreenFont {
public:
    static constexpr int kWidth = 8, kHeight = 16;
    static constexpr std::size_t kBytes = 256 * kHeight;

    explicit ScreenFont(std::span<const std::uint8_t, kBytes> glyphs);
    // The font of the image `board` runs, as the image holds it; throws std::runtime_error if it
    // has no `font`.
    static ScreenFont of(const Board& board);

    // The characters of `count` cells from `place` onwards, one cell width apart: a blank cell
    // reads ' ', one that shows no glyph kUnreadableCell. Cells past the screen's edge read
    // kUnreadableCell. Where two codes share a glyph (Ñ drawn as ñ) the higher one is read.
    std::string read(const Picture& picture, TextPlace place, int count) const;
    // Whether the cells from `place` show `latin1` as the firmware draws it; a character
    // without a glyph is a blank cell.
    bool shows(const Picture& picture, TextPlace place, std::string_view latin1) const;
    // Every place where the screen shows `latin1` at `scale`, top to bottom, left to right.
    std::vector<TextPlace> find(const Picture& picture, std::string_view latin1, int scale) const;
    // All the text on the screen, top to bottom and left to right.
    std::vector<TextRun> read_screen(const Picture& picture) const;

private:
    using Rows = std::array<std::uint8_t, kHeight>;
    Rows glyph(unsigned char code) const;
    char read_cell(const std::vector<std::uint8_t>& ink, TextPlace cell) const;
    std::array<std::uint8_t, kBytes> glyphs_{};
    std::map<Rows, char> codes_;  // every glyph with ink, by its rows
};

// `latin1` as UTF-8 for a person, an unreadable cell as '▒'.
std::string screen_text_utf8(std::string_view latin1);
// "20,0 double \"MUSEO VIRO\"", one run a line, each line indented by `indent`; "(no text)"
// when there is none.
std::string describe_screen(const std::vector<TextRun>& runs, const std::string& indent);
std::string describe_place(TextPlace place);  // "20,0 double", "20,48"

}  // namespace emu

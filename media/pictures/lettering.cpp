#include "lettering.hpp"

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>
#include <vector>

#include "shapes.hpp"

namespace pictures {

namespace {

// Each letter on a grid 6 units high (0 at the top of a capital, 6 on the baseline): strokes
// separated by '|', each a run of "x,y" points.
struct Glyph {
    char32_t code;
    float width;
    std::string_view strokes;
};

constexpr std::array glyphs{
    Glyph{U'A', 4, "0,6 2,0 4,6|0.7,4 3.3,4"},
    Glyph{U'B', 4, "0,3 3,3 4,2 4,1 3,0 0,0 0,6 3,6 4,5 4,4 3,3"},
    Glyph{U'C', 4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    Glyph{U'D', 4, "0,0 2.5,0 4,1.5 4,4.5 2.5,6 0,6 0,0"},
    Glyph{U'E', 3.6f, "3.6,0 0,0 0,6 3.6,6|0,3 3,3"},
    Glyph{U'F', 3.6f, "3.6,0 0,0 0,6|0,3 3,3"},
    Glyph{U'G', 4, "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.5 2.4,3.5"},
    Glyph{U'H', 4, "0,0 0,6|4,0 4,6|0,3 4,3"},
    Glyph{U'I', 2, "0,0 2,0|1,0 1,6|0,6 2,6"},
    Glyph{U'J', 4, "4,0 4,5 3,6 1,6 0,5"},
    Glyph{U'K', 4, "0,0 0,6|4,0 0,3.6|1.3,2.7 4,6"},
    Glyph{U'L', 3.6f, "0,0 0,6 3.6,6"},
    Glyph{U'M', 5, "0,6 0,0 2.5,3.6 5,0 5,6"},
    Glyph{U'N', 4, "0,6 0,0 4,6 4,0"},
    Glyph{U'O', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    Glyph{U'P', 4, "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    Glyph{U'Q', 4, "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2.6,4.6 4,6.2"},
    Glyph{U'R', 4, "0,6 0,0 3,0 4,1 4,2 3,3 0,3|2,3 4,6"},
    Glyph{U'S', 4, "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    Glyph{U'T', 4, "0,0 4,0|2,0 2,6"},
    Glyph{U'U', 4, "0,0 0,5 1,6 3,6 4,5 4,0"},
    Glyph{U'V', 4, "0,0 2,6 4,0"},
    Glyph{U'W', 5, "0,0 1.2,6 2.5,2.4 3.8,6 5,0"},
    Glyph{U'X', 4, "0,0 4,6|4,0 0,6"},
    Glyph{U'Y', 4, "0,0 2,3 4,0|2,3 2,6"},
    Glyph{U'Z', 4, "0,0 4,0 0,6 4,6"},
    Glyph{U'Ñ', 4, "0,6 0,0 4,6 4,0|0.4,-1 1.2,-1.6 2.8,-1 3.6,-1.6"},
    Glyph{U'.', 0.6f, "0.3,6 0.3,6"},
    Glyph{U' ', 2.4f, ""},
};

constexpr float grid_height = 6;

std::u32string decoded(std::string_view utf8) {
    std::u32string text;
    for (std::size_t k = 0; k < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[k]);
        if (lead < 0x80) {
            text += lead;
            k += 1;
        } else if ((lead & 0xE0) == 0xC0 && k + 1 < utf8.size()) {
            text += static_cast<char32_t>((lead & 0x1F) << 6 | (static_cast<unsigned char>(utf8[k + 1]) & 0x3F));
            k += 2;
        } else {
            throw std::invalid_argument("lettering: only one- and two-byte UTF-8 characters are drawn");
        }
    }
    return text;
}

const Glyph& glyph_of(char32_t code) {
    for (const Glyph& glyph : glyphs)
        if (glyph.code == code) return glyph;
    throw std::invalid_argument("lettering: no letter drawn for U+" + std::to_string(static_cast<unsigned>(code)));
}

std::vector<std::vector<Point>> strokes_of(const Glyph& glyph) {
    std::vector<std::vector<Point>> strokes(1);
    const char* cursor = glyph.strokes.data();
    const char* end = cursor + glyph.strokes.size();
    while (cursor < end) {
        if (*cursor == '|') strokes.emplace_back();
        if (*cursor == '|' || *cursor == ' ') {
            ++cursor;
            continue;
        }
        Point p;
        cursor = std::from_chars(cursor, end, p.x).ptr + 1;  // past the comma
        cursor = std::from_chars(cursor, end, p.y).ptr;
        strokes.back().push_back(p);
    }
    return strokes;
}

}  // namespace

float lettering_width(std::string_view text, const LetteringStyle& style) {
    const float unit = style.cap_height / grid_height;
    float width = 0;
    const std::u32string codes = decoded(text);
    for (char32_t code : codes) width += glyph_of(code).width * unit + style.spacing * style.cap_height;
    return codes.empty() ? 0 : width - style.spacing * style.cap_height;
}

Shape lettering(std::string_view text, Point top_left, const LetteringStyle& style) {
    const float unit = style.cap_height / grid_height;
    Shape shape;
    float x = top_left.x;
    for (char32_t code : decoded(text)) {
        const Glyph& glyph = glyph_of(code);
        for (const std::vector<Point>& line : strokes_of(glyph)) {
            if (line.empty()) continue;
            std::vector<Point> placed;
            for (Point p : line) placed.push_back({x + p.x * unit, top_left.y + p.y * unit});
            shape += stroke(placed, style.stroke_width);
        }
        x += glyph.width * unit + style.spacing * style.cap_height;
    }
    return shape;
}

}  // namespace pictures

#include "title_checks.hpp"

#include <string>

#include "font8x16.h"
#include "lcd.h"
#include "menu_titles.h"

namespace exhibition {
namespace {

constexpr int glyph_width = 8;  // a glyph row is one byte
constexpr int number_width = sizeof(MENU_TITLE("1", "")) - 1;

bool has_glyph(char c) {
    const uint8* glyph = font + static_cast<uint8>(c) * FONT_GLYPH_ROWS;
    for (int row = 0; row < FONT_GLYPH_ROWS; ++row)
        if (glyph[row] != 0) return true;
    return false;
}

bool check_not_empty(const Latin1Text& title, Diagnostics& diagnostics) {
    if (!title.bytes.empty()) return true;
    diagnostics.push_back({Severity::error, title.position_of(0), "the title is empty: write the picture's title"});
    return false;
}

}  // namespace

int menu_title_room() { return (LCD_WIDTH - MENU_TITLE_X) / glyph_width - number_width; }

void check_menu_title(const Latin1Text& title, Diagnostics& diagnostics) {
    if (!check_not_empty(title, diagnostics)) return;
    const int length = static_cast<int>(title.bytes.size());
    if (length > menu_title_room())
        diagnostics.push_back({Severity::error, title.position_of(static_cast<std::size_t>(menu_title_room())),
                               "the title has " + std::to_string(length) +
                                   " characters and the menu row has room for " + std::to_string(menu_title_room()) +
                                   " after the picture's number: the screen ends before this character; shorten it"});
    std::string warned;
    for (std::size_t i = 0; i < title.bytes.size(); ++i) {
        const char c = title.bytes[i];
        if (c == ' ' || has_glyph(c) || warned.find(c) != std::string::npos) continue;
        warned += c;
        diagnostics.push_back(
            {Severity::warning, title.position_of(i),
             "the kiosk's font has no glyph for " + character_name(c) + ": the menu shows an empty cell there"});
    }
}

void check_console_title(const Latin1Text& title, Diagnostics& diagnostics) { check_not_empty(title, diagnostics); }

}  // namespace exhibition

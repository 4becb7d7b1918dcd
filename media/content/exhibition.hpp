// The exhibition as the content folder gives it: the welcome, and for each of the kiosk's five
// pictures its titles, its two descriptions and optionally its source picture, each checked
// the way the kiosk will show or speak it.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.hpp"
#include "latin1_text.hpp"

namespace exhibition {

inline constexpr std::string_view manifest_name = "exhibition.txt";

// The firmware's five pictures in menu order: the name of its flag and texts, the memory
// image that holds its bitmap, and the scancode of the key that shows it.
struct CataloguePicture {
    std::string_view name;
    std::string_view bitmap_file;
    unsigned key;
};
inline constexpr std::array<CataloguePicture, 5> catalogue{{
    {"pikachu", "picachu.bmp", 0x0},
    {"arbol", "arbol.bmp", 0x4},
    {"harry", "harry.bmp", 0x8},
    {"mapa", "mapa.bmp", 0xC},
    {"padrino", "padrino.bmp", 0x1},
}};

struct Narration {
    std::string name;         // the firmware's text: "texto_presentacion", "pikachu_es", ...
    Latin1Text text;          // its file, its bytes as the kiosk holds them
    Diagnostics diagnostics;  // about this text alone
};

struct Picture {
    std::string name;         // as in the catalogue
    std::string bitmap_file;  // as in the catalogue
    int number = 0;           // 1 to 5, as the menus and the console number it
    Latin1Text title_es, title_en, console_title;
    Narration text_es, text_en;
    // The picture to show; none: the one the build draws.
    std::optional<std::filesystem::path> source;
    Position source_named_at;
};

struct Exhibition {
    std::filesystem::path folder;
    Narration welcome;
    std::array<Picture, catalogue.size()> pictures;
    Diagnostics diagnostics;  // about the manifest and the titles

    // The welcome, then each picture's Spanish and English description.
    std::vector<const Narration*> narrations() const;
    const Narration* narration(std::string_view name) const;
    // Everything, the narrations' diagnostics included.
    Diagnostics all_diagnostics() const;
};

// Reads and checks the folder's manifest, texts and titles. Pictures are named, not read:
// reading them is the converter's job. Never throws for what the folder holds.
Exhibition load_exhibition(const std::filesystem::path& folder);

}  // namespace exhibition

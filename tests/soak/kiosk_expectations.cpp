/*
 * Holds the expected side of the comparisons: fixed console literals, the picture table, and
 * titles and texts loaded from the content folder. Pictures are numbered from 0 here and from 1 in
 * what the kiosk shows.
 */
#include "kiosk_expectations.hpp"

#include "exhibition.hpp"

#include <algorithm>
#include <stdexcept>

namespace soak {

// The table's order is the picture number, shared with the flag symbols, the flags and the titles;
// the slot is separate, so the second picture uses slot 0.
const Picture kCatalogue[5] = {
    {0x0, 2, {"pikachu_es", "pikachu_en"}, 48},  {0x4, 0, {"arbol_es", "arbol_en"}, 64},
    {0x8, 3, {"harry_es", "harry_en"}, 80},      {0xC, 4, {"mapa_es", "mapa_en"}, 96},
    {0x1, 1, {"padrino_es", "padrino_en"}, 112},
};
const char* const kFlagSymbols[5] = {"pikachu", "arbol", "harry", "mapa", "padrino"};

const std::string kMenu =
    "  - Menu de administraci\xF3n: \n"
    "  - 1 - Actualizar la fecha y la hora: \n"
    "  - 2 - Cambiar estado de cuadros: \n"
    "  - 4 - Salir: \n";
const std::string kWrong = " Opci\xF3n incorrecta.Vuelve a introducir el n\xBA.\n";
Exhibit::Exhibit(const std::string& folder) {
    const exhibition::Exhibition content = exhibition::load_exhibition(folder);
    // Any error-level diagnostic stops construction, before the content is used.
    for (const exhibition::Diagnostic& d : content.all_diagnostics())
        if (d.severity == exhibition::Severity::error)
            throw std::runtime_error(folder +
                                     " is not the content an image can be built from: " + exhibition::format(d));
    for (int n = 0; n < 5; ++n) {
        const exhibition::Picture& picture = content.pictures[static_cast<std::size_t>(n)];
        const std::string number = std::to_string(n + 1);
        menu_[n][kSpanish] = number + " - " + picture.title_es.bytes;
        menu_[n][kEnglish] = number + " - " + picture.title_en.bytes;
        console_[n] = "\n " + number + " - " + picture.console_title.bytes + ":";
    }
    for (const exhibition::Narration* narration : content.narrations()) texts_[narration->name] = narration->text.bytes;
}

const std::string& Exhibit::text(const std::string& symbol) const {
    const auto it = texts_.find(symbol);
    if (it == texts_.end()) throw std::runtime_error("the content folder has no narration " + symbol);
    return it->second;
}

std::string console_list(const Exhibit& exhibit, const Flags& flags) {
    std::string s = "\nListado de cuadros disponibles\n";
    for (int i = 0; i < 5; ++i) s += exhibit.console_line(i) + (flags[i] ? " Mostrando\n" : " Oculto\n");
    // The last line has no line feed, and a reply is compared whole, so adding one would fail
    // every listing.
    return s + "\n 6 - Volver atr\xE1s";
}

Screen without_clock(const std::uint8_t* frame) {
    Screen s(frame, frame + kScreenBytes);
    // A row is 160 bytes at two pixels per byte, so x 252 to 315 is bytes 126 to 157. Zeroing them
    // on both sides keeps the ticking clock out of the comparison.
    for (int y = 224; y < 240; ++y) std::fill(&s[y * 160 + 126], &s[y * 160 + 158], 0);
    return s;
}

}  // namespace soak

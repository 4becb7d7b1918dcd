#include "kiosk_expectations.hpp"

#include <algorithm>

namespace soak {

const Picture kCatalogue[5] = {
    {0x0, 2, {"1 - El Pikachu", "1 - The Pikachu"}, {"pikachu_es", "pikachu_en"}, 48},
    {0x4, 0, {"2 - Arbol bonito", "2 - Pretty three"}, {"arbol_es", "arbol_en"}, 64},
    {0x8, 3, {"3 - Harry tiene una pistola", "3 - Harry have got a gun"}, {"harry_es", "harry_en"}, 80},
    {0xC, 4, {"4 - Provincias Espa\xF1olas", "4 - Spanish provinces"}, {"mapa_es", "mapa_en"}, 96},
    {0x1, 1, {"5 - El padrino", "5 - The Godfather"}, {"padrino_es", "padrino_en"}, 112},
};
const char* const kFlagSymbols[5] = {"pikachu", "arbol", "harry", "mapa", "padrino"};

const std::string kMenu =
    "  - Menu de administraci\xF3n: \n"
    "  - 1 - Actualizar la fecha y la hora: \n"
    "  - 2 - Cambiar estado de cuadros: \n"
    "  - 4 - Salir: \n";
const std::string kWrong = " Opci\xF3n incorrecta.Vuelve a introducir el n\xBA.\n";
namespace {
const char* const kListLines[5] = {"\n 1 - El Pikachu:", "\n 2 - Arbol bonito:", "\n 3 - Harry tiene una pistola:",
                                   "\n 4 - Provincias espa\xF1olas:", "\n 5 - El Padrino:"};
}  // namespace

std::string console_list(const Flags& flags) {
    std::string s = "\nListado de cuadros disponibles\n";
    for (int i = 0; i < 5; ++i) s += std::string(kListLines[i]) + (flags[i] ? " Mostrando\n" : " Oculto\n");
    return s + "\n 6 - Volver atr\xE1s";
}

Screen without_clock(const std::uint8_t* frame) {
    Screen s(frame, frame + kScreenBytes);
    for (int y = 224; y < 240; ++y) std::fill(&s[y * 160 + 126], &s[y * 160 + 158], 0);
    return s;
}

}  // namespace soak

// The five pictures the kiosk ships with, each drawn from scratch by the build.
#pragma once

#include <array>
#include <string_view>

#include "canvas.hpp"

namespace pictures {

Canvas draw_arbol();    // a tree in a meadow
Canvas draw_padrino();  // a poster for a gangster film
Canvas draw_picachu();  // a family of electric mice
Canvas draw_harry();    // a detective of the seventies with his revolver
Canvas draw_mapa();     // Spain's provinces

struct DefaultPicture {
    std::string_view file;
    Canvas (*draw)();
};

// In address order: the loader places each file in its own 64 KiB slot from WALLPAPER_BASE up.
inline constexpr std::array<DefaultPicture, 5> default_pictures{{
    {"arbol.bmp", draw_arbol},
    {"padrino.bmp", draw_padrino},
    {"picachu.bmp", draw_picachu},
    {"harry.bmp", draw_harry},
    {"mapa.bmp", draw_mapa},
}};

}  // namespace pictures

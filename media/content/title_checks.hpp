// The titles as the kiosk shows them: a menu row on the 320-pixel screen in the kiosk's own
// font, and a line of the administration console.
#pragma once

#include "diagnostics.hpp"
#include "latin1_text.hpp"

namespace exhibition {

// How many characters of a title fit the menu row after its number.
int menu_title_room();

// An error for an empty title or one that runs past the screen's edge (pointing at the first
// character that does not fit); a warning for each character the font has no glyph for.
void check_menu_title(const Latin1Text& title, Diagnostics& diagnostics);

// An error for an empty title.
void check_console_title(const Latin1Text& title, Diagnostics& diagnostics);

}  // namespace exhibition

// Script commands of the display.
#pragma once

#include "front/control/script.hpp"

namespace emu {

//   screenshot FILE.png   the panel's picture now, 320x240 in 8-bit grey
//   expect-screen "TEXT" [at X,Y] [double] [within DURATION]
//                         run until the panel shows TEXT drawn with the image's font (default
//                         within 10s), at normal size unless `double`: with `at`, in the cells
//                         from X,Y; without, anywhere on the screen, at any pixel. Failing, it
//                         shows what the cells hold and the text the whole screen holds.
//   screen-text X,Y,N [double]
//                         reads out the N cells from X,Y (' ' blank, '▒' no glyph)
// TEXT is UTF-8, as the script is (a \xNN escape gives that ISO 8859-1 character).
void add_display_commands(ScriptRunner& runner);
// The files the screenshot commands of `lines` write, to be checked before the run.
std::vector<std::string> screenshot_files(const std::vector<ScriptLine>& lines);

}  // namespace emu

// Script commands of the display.
#pragma once

#include "front/script.hpp"

namespace emu {

//   screenshot FILE.png   the panel's picture now, 320x240 in 8-bit grey
void add_display_commands(ScriptRunner& runner);
// The files the screenshot commands of `lines` write, to be checked before the run.
std::vector<std::string> screenshot_files(const std::vector<ScriptLine>& lines);

}  // namespace emu

// Script commands of the keypad: press, hold, release and bounce a key.
#pragma once

#include "front/control/script.hpp"

namespace emu {

//   press KEY [HOLD]      KEY (0-9, A-F) down for HOLD (default 120ms) while the board runs, then up
//   hold KEY              KEY down until a release
//   release KEY           a held KEY up
//   bounce KEY DURATION   KEY's contact chatters for DURATION and ends open (a press shorter than
//                         the debounce delay); the board runs meanwhile
void add_keypad_commands(ScriptRunner& runner);

}  // namespace emu

// Script commands of the board's audio:
//   until-quiet [DURATION]   run until the firmware has fed the sound interface nothing for
//                            DURATION (default 300ms), after its first sound if nothing has
//                            played yet; at most 10 minutes of virtual time
#pragma once

#include "front/control/script.hpp"

namespace emu {

void add_audio_commands(ScriptRunner& runner);

}  // namespace emu

// Script commands of the board's audio:
//   until-quiet [DURATION]   run until the codec has put out no non-zero sample for DURATION
//                            (default 300ms), at most 10 minutes of virtual time
#pragma once

#include "front/script.hpp"

namespace emu {

void add_audio_commands(ScriptRunner& runner);

}  // namespace emu

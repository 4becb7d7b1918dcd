// Script commands of what the kiosk says:
//   expect-spoken "TEXT" [within DURATION]
//       run until the recordings played since the previous match hold, one after another, the
//       units the kiosk's speech engine plays for TEXT (default within 60s), and the last of
//       them has been played out; failing, it names the units due and those played. TEXT is
//       UTF-8, as the script is.
#pragma once

#include "front/control/script.hpp"
#include "front/instruments/unit_recorder.hpp"

namespace emu {

void add_speech_commands(ScriptRunner& runner, const UnitRecorder& recorder);

}  // namespace emu

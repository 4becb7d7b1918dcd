// What the emulator says on the terminal quotes what it was given: a script's words, a file's
// name, a recording's lines, the board's serial bytes. Those reach the person shown, never
// obeyed: a terminal's escape sequence in a damaged file must not clear or recolour the screen.
#pragma once

#include <string>
#include <string_view>

namespace emu {

// `text` with every byte a terminal would act on or cannot show written as \xNN: control
// characters but the line feed and the tab, DEL, C1 controls, and bytes that are no valid UTF-8.
std::string terminal_text(std::string_view text);

}  // namespace emu

// The units the kiosk speaks for a text, found by running the board's own speech engine: its
// calls of iis_playwawFile are caught here and turned back into slot numbers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace syllables {

// What iis_textToSpeech plays for `latin1`, in order.
std::vector<std::size_t> units_spoken(const std::string& latin1);

// The units of the whole text, with buffers as large as it needs: more than units_spoken when
// the kiosk cuts a text that outgrows its buffers.
std::vector<std::size_t> units_of_whole_text(const std::string& latin1);

}  // namespace syllables

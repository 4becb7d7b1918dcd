// What the kiosk's speech engine makes of a narration, found by running the engine itself
// (built for the host): the characters it skips, and whether the text and its phonetic form
// fit the engine's buffers.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "diagnostics.hpp"
#include "latin1_text.hpp"

namespace exhibition {

// A character the engine neither speaks nor pauses for: every character its normalisation
// turns into a hyphen (the hyphen itself, tabs, line breaks, '¿', '!', 'à', ...).
struct SkippedCharacter {
    char character;
    std::size_t count = 0;
    std::size_t first = 0;  // index in the text
};
std::vector<SkippedCharacter> skipped_characters(std::string_view latin1);

// The length of the phonetic text the engine rewrites `latin1` into, however long.
std::size_t phonetic_length(std::string_view latin1);

// Errors for a text the engine would cut (it or its phonetic form longer than the engine's
// buffers hold, with their terminating zero); warnings for what it skips and for a text it says
// nothing for.
void check_narration(const Latin1Text& text, Diagnostics& diagnostics);

}  // namespace exhibition

// What the kiosk's speech engine makes of a narration, found by running the engine itself
// (built for the host): the characters it skips, and whether the text and its phonetic form
// fit the engine's buffers.
#pragma once

#include <cstddef>
#include <string>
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

// Where what the kiosk says differs from what the text reads as: a letter it skips («voilà»),
// the ü it drops («pingüino» said as «pingino»), words a tab, a line break or another sign it
// does not speak joins with no pause between them («toda», tab, «la»), a number read digit by
// digit («24» as «doskuatro»). Each with the engine's word (between two of its pauses) as the
// text writes it and as the units the engine plays for it.
struct HeardDifference {
    std::size_t at;         // index in the text
    std::string_view word;  // ISO 8859-1, a view into the text
    std::string spoken;     // the units, as `say --ids` names them: "pi n gi no"
    std::string what;
};
std::vector<HeardDifference> heard_differences(std::string_view latin1);

// Errors for a text the engine would cut (it or its phonetic form longer than the engine's
// buffers hold, with their terminating zero); warnings for a text it says nothing for, and for
// each difference between what it says and what the text reads as but those whose spoken forms
// `heard` lists (a curator heard them and kept them); `heard_used` marks those that came, and
// `heard_line` names the manifest's line that lists them, for the warnings to say.
void check_narration(const Latin1Text& text, Diagnostics& diagnostics, const std::vector<std::string>& heard = {},
                     std::vector<bool>* heard_used = nullptr, std::string_view heard_line = "heard_es");

}  // namespace exhibition

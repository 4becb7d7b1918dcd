// The content's texts are written in UTF-8, as every editor saves them; the kiosk holds
// ISO 8859-1, one byte per character. The decoding keeps where each character was written, so
// that any later check can point at it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.hpp"

namespace exhibition {

struct Place {
    int line = 1;
    int column = 1;
};

struct Latin1Text {
    std::filesystem::path file;
    Place start;                // where the text begins
    std::string bytes;          // ISO 8859-1
    std::vector<Place> places;  // where bytes[i] was written

    // Past the end: the last character; for an empty text, its start.
    Position position_of(std::size_t index) const;
};

// Decodes `utf8`, written in `file` from `start` on. A character outside ISO 8859-1 and a NUL
// are each an error at their place; so is the first byte that is not UTF-8 (one error for the
// file, with how many more there are). What is refused is left out of the text. A byte-order
// mark at the start of a file is not part of the text.
Latin1Text decode_utf8(std::string_view utf8, const std::filesystem::path& file, Place start, Diagnostics& diagnostics);

// How a message names one ISO 8859-1 character: "'ñ' (U+00F1)", "the tab (U+0009)".
std::string character_name(char latin1);

// The character as UTF-8, for messages and pages.
std::string to_utf8(std::string_view latin1);

}  // namespace exhibition

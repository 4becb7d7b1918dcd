// Helpers for the speech engine's tables of cases.
#pragma once

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sintesisVoz_phases.h"

// Units written as in the inventory's tables: "ka n to".
inline std::vector<syllableId_t> units_named(const std::string& names) {
    static constexpr std::string_view inventory[] = {
#define UNIT_NAME(name, spelling) #name,
        SYLLABLE_UNITS(UNIT_NAME)
#undef UNIT_NAME
    };
    std::vector<syllableId_t> units;
    std::istringstream words(names);
    for (std::string word; words >> word;) {
        std::size_t n = 0;
        while (n < SYLLABLE_COUNT && inventory[n] != word) ++n;
        if (n == SYLLABLE_COUNT) throw std::invalid_argument("no unit is called " + word);
        units.push_back(static_cast<syllableId_t>(n));
    }
    return units;
}

// A Latin-1 text as a test name can show it: control and upper-half bytes as \xNN.
inline std::string printable(std::string_view text) {
    std::string shown = "\"";
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += ch;
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
    }
    return shown + '"';
}

#include "bank_layout.hpp"

#include <cstdio>
#include <string>

namespace syllables {

std::optional<std::size_t> unit_index(std::string_view name) {
    for (std::size_t n = 0; n < units.size(); ++n)
        if (units[n].name == name) return n;
    return std::nullopt;
}

std::string file_stem(std::size_t index) {
    char number[8];
    std::snprintf(number, sizeof number, "%03zu_", index);
    return number + std::string(units.at(index).name);
}

}  // namespace syllables

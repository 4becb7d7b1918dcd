// exhibition.txt, the content folder's table of contents: "key = value" lines, grouped under
// "[name]" headings; lines starting with '#' are comments. The syntax only; what the keys
// mean is the exhibition's business.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.hpp"
#include "latin1_text.hpp"

namespace exhibition {

struct ManifestValue {
    std::string key;
    std::string utf8;  // spaces and tabs around it taken off
    Place key_at, value_at;
};

struct ManifestSection {
    std::string name;  // empty for the lines before the first heading
    Place at;          // of the name
    std::vector<ManifestValue> values;

    const ManifestValue* find(std::string_view key) const;
};

// The sections in file order, the heading-less one first (present even when empty). A line that
// is neither a heading nor "key = value", a key given twice in a section and a heading given
// twice are errors.
std::vector<ManifestSection> parse_manifest(std::string_view utf8, const std::filesystem::path& file,
                                            Diagnostics& diagnostics);

}  // namespace exhibition

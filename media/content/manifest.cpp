#include "manifest.hpp"

#include <algorithm>

namespace exhibition {
namespace {

constexpr std::string_view blanks = " \t\r";

// Columns count characters: every byte but UTF-8's continuation bytes starts one.
int columns(std::string_view utf8) {
    return static_cast<int>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string_view trimmed(std::string_view text, std::size_t& offset) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        offset = text.size();
        return {};
    }
    offset = first;
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

const ManifestValue* ManifestSection::find(std::string_view key) const {
    for (const ManifestValue& value : values)
        if (value.key == key) return &value;
    return nullptr;
}

std::vector<ManifestSection> parse_manifest(std::string_view utf8, const std::filesystem::path& file,
                                            Diagnostics& diagnostics) {
    if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
    std::vector<ManifestSection> sections(1);
    int number = 0;
    for (std::size_t start = 0; start <= utf8.size();) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos) end = utf8.size();
        const std::string_view line = utf8.substr(start, end - start);
        start = end + 1;
        ++number;
        const auto at = [&](std::size_t offset) { return Place{number, columns(line.substr(0, offset)) + 1}; };
        const auto error = [&](std::size_t offset, std::string message) {
            const Place place = at(offset);
            diagnostics.push_back({Severity::error, {file, place.line, place.column}, std::move(message)});
        };

        std::size_t offset = 0;
        const std::string_view content = trimmed(line, offset);
        if (content.empty() || content.starts_with('#')) continue;
        if (content.starts_with('[')) {
            if (!content.ends_with(']')) {
                error(offset, "a heading is a name in square brackets, such as [arbol]");
                continue;
            }
            std::size_t name_offset = 0;
            const std::string name(trimmed(content.substr(1, content.size() - 2), name_offset));
            const auto same = [&](const ManifestSection& s) { return !s.name.empty() && s.name == name; };
            if (std::any_of(sections.begin(), sections.end(), same))
                error(offset + 1 + name_offset, "[" + name + "] is given twice: keep one");
            sections.push_back({name, at(offset + 1 + name_offset), {}});
            continue;
        }
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            error(offset, "expected 'key = value' or a [heading]");
            continue;
        }
        std::size_t key_offset = 0, value_offset = 0;
        const std::string key(trimmed(content.substr(0, equals), key_offset));
        const std::string_view value = trimmed(content.substr(equals + 1), value_offset);
        if (key.empty()) {
            error(offset, "the line has no key before its '='");
            continue;
        }
        ManifestSection& section = sections.back();
        if (section.find(key) != nullptr) {
            error(offset + key_offset, "'" + key + "' is given twice here: keep one");
            continue;
        }
        section.values.push_back(
            {key, std::string(value), at(offset + key_offset), at(offset + equals + 1 + value_offset)});
    }
    return sections;
}

}  // namespace exhibition

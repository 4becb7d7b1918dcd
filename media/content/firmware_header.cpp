#include "firmware_header.hpp"

#include <cstdint>
#include <cstdio>

namespace exhibition {
namespace {

std::string upper(std::string_view name) {
    std::string text(name);
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

std::string define(const std::string& macro, std::string_view latin1) {
    return "#define " + macro + " " + c_string_literal(latin1) + "\n";
}

}  // namespace

std::string c_string_literal(std::string_view latin1) {
    std::string literal = "\"";
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(latin1[i]);
        if (c == '"' || c == '\\') {
            literal += '\\';
            literal += static_cast<char>(c);
        } else if (c == '\t') {
            literal += "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            literal += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            literal += escape;
            if (i + 1 < latin1.size()) literal += "\" \"";
        }
    }
    return literal + "\"";
}

std::string firmware_header(const Exhibition& exhibition) {
    std::string header = "// The exhibition the kiosk shows and speaks, made by make_content from " +
                         (exhibition.folder / manifest_name).string() +
                         ".\n// Edit the files of that folder, not this one: every build writes it again.\n"
                         "#ifndef EXHIBITION_CONTENT_H\n#define EXHIBITION_CONTENT_H\n\n";
    header += define("WELCOME_TEXT", exhibition.welcome.text.bytes);
    for (const Picture& picture : exhibition.pictures) {
        const std::string name = upper(picture.name);
        header += "\n";
        header += define(name + "_TITLE_ES", picture.title_es.bytes);
        header += define(name + "_TITLE_EN", picture.title_en.bytes);
        header += define(name + "_CONSOLE_TITLE", picture.console_title.bytes);
        header += define(name + "_ES_TEXT", picture.text_es.text.bytes);
        header += define(name + "_EN_TEXT", picture.text_en.text.bytes);
    }
    return header + "\n#endif\n";
}

}  // namespace exhibition

#include "front/control/script_text.hpp"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace emu {

std::optional<std::string> unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i >= s.size()) return std::nullopt;
        switch (s[i]) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case '0': out.push_back('\0'); break;
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            case 'x': {
                if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
                    return std::nullopt;
                out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
                i += 2;
                break;
            }
            default: return std::nullopt;
        }
    }
    return out;
}

std::vector<ScriptLine> parse_script(const std::string& text, const std::string& file_name) {
    std::vector<ScriptLine> lines;
    std::istringstream in(text);
    std::string raw;
    for (unsigned number = 1; std::getline(in, raw); ++number) {
        ScriptLine line{number, {}, {}};
        std::size_t i = 0;
        auto where = [&] { return file_name + ":" + std::to_string(number) + ": "; };
        while (i < raw.size()) {
            while (i < raw.size() && std::isspace(static_cast<unsigned char>(raw[i]))) ++i;
            if (i >= raw.size() || raw[i] == '#') break;
            std::string word;
            if (raw[i] == '"') {
                std::size_t j = i + 1;
                std::string body;
                while (j < raw.size() && raw[j] != '"') {
                    if (raw[j] == '\\' && j + 1 < raw.size()) body.push_back(raw[j++]);
                    body.push_back(raw[j++]);
                }
                if (j >= raw.size()) throw std::runtime_error(where() + "a quoted text has no closing \"");
                auto value = unescape(body);
                if (!value)
                    throw std::runtime_error(where() + "bad escape in \"" + body +
                                             "\" (use \\n \\r \\t \\\\ \\\" \\xNN)");
                word = *value;
                i = j + 1;
            } else {
                std::size_t j = i;
                while (j < raw.size() && !std::isspace(static_cast<unsigned char>(raw[j]))) ++j;
                word = raw.substr(i, j - i);
                i = j;
            }
            if (line.command.empty()) line.command = word;
            else line.args.push_back(word);
        }
        if (!line.command.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace emu

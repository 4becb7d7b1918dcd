// A script's text as lines of words: a command and its arguments, quoted ones unescaped.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace emu {

struct ScriptLine {
    unsigned number;
    std::string command;
    std::vector<std::string> args;  // quoted arguments unescaped
};

// Splits a script into lines; throws std::runtime_error("FILE:LINE: ...") on a syntax error.
std::vector<ScriptLine> parse_script(const std::string& text, const std::string& file_name);
// "a\tb\x41" -> bytes; nullopt if an escape is malformed.
std::optional<std::string> unescape(const std::string& s);

}  // namespace emu

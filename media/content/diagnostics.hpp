// What is wrong with the exhibition's content, said where it is: file, line and column, the
// way compilers and editors point at a place.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace exhibition {

// Lines and columns count from 1; a column counts characters, not bytes (a tab is one). Line 0
// stands for the file as a whole.
struct Position {
    std::filesystem::path file;
    int line = 0;
    int column = 0;
};

enum class Severity { warning, error };

struct Diagnostic {
    Severity severity;
    Position where;
    std::string message;  // UTF-8
};

using Diagnostics = std::vector<Diagnostic>;

// "content/welcome.txt:1:12: error: ..."
std::string format(const Diagnostic& diagnostic);

bool has_errors(const Diagnostics& diagnostics);

}  // namespace exhibition

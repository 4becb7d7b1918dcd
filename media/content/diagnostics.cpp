#include "diagnostics.hpp"

#include <algorithm>

namespace exhibition {

std::string format(const Diagnostic& diagnostic) {
    std::string text = diagnostic.where.file.string();
    if (diagnostic.where.line > 0) {
        text += ':' + std::to_string(diagnostic.where.line);
        if (diagnostic.where.column > 0) text += ':' + std::to_string(diagnostic.where.column);
    }
    text += diagnostic.severity == Severity::error ? ": error: " : ": warning: ";
    return text + diagnostic.message;
}

bool has_errors(const Diagnostics& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity == Severity::error; });
}

}  // namespace exhibition

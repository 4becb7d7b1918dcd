// Files a run writes when it ends (--stats, --screenshot, a script's screenshots, the clock's
// state file) are checked before the board starts, so that a mistyped folder is reported at
// once rather than after the whole run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace emu {

// Why `file` could not be written, saying what to do; nullopt if it can be. Nothing is created.
std::optional<std::string> output_path_problem(const std::filesystem::path& file);

}  // namespace emu

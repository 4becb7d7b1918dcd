#include "front/app/output_paths.hpp"

#include <unistd.h>

namespace emu {

std::optional<std::string> output_path_problem(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    if (file.empty()) return "no file name given";
    std::error_code ec;
    if (fs::is_directory(file, ec)) return "this is a folder: name a file in it";
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!fs::exists(folder, ec))
        return "the folder " + folder.string() + " does not exist: create it or choose another file";
    if (!fs::is_directory(folder, ec)) return folder.string() + " is not a folder: choose another file";
    if (fs::exists(file, ec)) {
        if (::access(file.c_str(), W_OK) != 0) return "this file cannot be overwritten: choose another file";
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "the folder " + folder.string() + " is not writable: choose another file";
    }
    return std::nullopt;
}

}  // namespace emu

// The memory images a run loads beside the image: a manifest's "ADDRESS FILE" lines and the
// FILE@ADDRESS of --load, as text (front/app/memory_images loads them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace emu {

struct MemoryImage {
    std::uint32_t address;
    std::filesystem::path file;
    bool from_manifest = false;  // one of the exhibition's own, which a --load may take the place of
};

// Reads "ADDRESS FILE" lines ('#' starts a comment; FILE relative to the manifest's folder).
// Throws std::runtime_error naming the file and line of anything malformed.
std::vector<MemoryImage> read_manifest(const std::filesystem::path& manifest);
// The same on the text of a manifest `manifest` names.
std::vector<MemoryImage> parse_manifest(const std::string& text, const std::filesystem::path& manifest);

// Parses FILE@ADDRESS as given to --load.
MemoryImage parse_load_option(const std::string& text);

}  // namespace emu

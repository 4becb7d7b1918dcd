#include "front/files/manifest_file.hpp"

#include "board/memory_map.hpp"
#include "front/files/input_file.hpp"

#include <sstream>
#include <stdexcept>

namespace emu {
namespace {

bool parse_address(const std::string& text, std::uint32_t& out) {
    try {
        std::size_t used = 0;
        unsigned long value = std::stoul(text, &used, 0);
        if (used != text.size() || value > 0xFFFFFFFFul) return false;
        out = static_cast<std::uint32_t>(value);
        return true;
    } catch (const std::exception&) { return false; }
}

}  // namespace

std::vector<MemoryImage> read_manifest(const std::filesystem::path& manifest) {
    // A manifest names a few dozen files.
    return parse_manifest(
        read_input_text(manifest.string(), "the manifest of memory images", 1u << 20, "a line per memory image"),
        manifest);
}

std::vector<MemoryImage> parse_manifest(const std::string& text, const std::filesystem::path& manifest) {
    std::istringstream in(text);
    std::vector<MemoryImage> images;
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string address, file, extra;
        if (!(fields >> address)) continue;
        MemoryImage image{};
        if (!(fields >> file) || (fields >> extra) || !parse_address(address, image.address))
            throw std::runtime_error(manifest.string() + ":" + std::to_string(number) +
                                     ": expected 'ADDRESS FILE', e.g. '" + hex_address(kPictureSlots.base) +
                                     " arbol.bmp'");
        image.file = manifest.parent_path() / file;
        image.from_manifest = true;
        images.push_back(image);
    }
    return images;
}

MemoryImage parse_load_option(const std::string& text) {
    auto at = text.rfind('@');
    MemoryImage image{};
    if (at == std::string::npos || at == 0 || !parse_address(text.substr(at + 1), image.address))
        throw std::runtime_error("--load " + text + ": expected FILE@ADDRESS, e.g. --load mine.bmp@" +
                                 hex_address(kPictureSlots.base));
    image.file = text.substr(0, at);
    return image;
}

}  // namespace emu

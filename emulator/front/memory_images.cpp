#include "front/memory_images.hpp"
#include "front/file_bytes.hpp"

#include "front/image_checks.hpp"

#include <fstream>
#include <iterator>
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
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::vector<MemoryImage> read_manifest(const std::filesystem::path& manifest) {
    std::ifstream in(manifest);
    if (!in) throw std::runtime_error(manifest.string() + ": cannot open the manifest of memory images");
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

void load_memory_image(Board& board, const MemoryImage& image) {
    std::ifstream in(image.file, std::ios::binary);
    if (!in) throw std::runtime_error(image.file.string() + ": cannot open this memory image (rebuild with 'make')");
    std::vector<std::uint8_t> bytes = read_all(in);
    board.load_memory(image.address, bytes, image.file.string());
    for (const std::string& problem : check_memory_image(image.address, bytes))
        board.diagnostics.warn(image.file.filename().string() + " at " + hex_address(image.address) + ": " + problem);
}

}  // namespace emu

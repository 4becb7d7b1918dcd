#include "front/app/memory_images.hpp"

#include "front/files/image_checks.hpp"
#include "front/files/input_file.hpp"

#include <stdexcept>

namespace emu {
void load_memory_image(Board& board, const MemoryImage& image) {
    const std::vector<std::uint8_t> bytes =
        read_input_file(image.file.string(), "a memory image", kSdram.size, "SDRAM holds 8 MB");
    board.load_memory(image.address, bytes, image.file.string(), image.from_manifest);
    for (const std::string& problem : check_memory_image(image.address, bytes))
        board.diagnostics.warn(image.file.filename().string() + " at " + hex_address(image.address) + ": " + problem);
}

}  // namespace emu

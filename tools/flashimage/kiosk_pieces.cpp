#include "kiosk_pieces.hpp"

#include "front/app/memory_images.hpp"
#include "front/files/elf_file.hpp"
#include "s3cev40.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace flashimage {
namespace {

// What the loader must leave in SDRAM: the image's loadable segments laid out from the lowest
// address, gaps and the rest of each segment's memory size zero.
Piece image_piece(const emu::ElfImage& elf, const std::filesystem::path& path) {
    std::uint32_t base = 0;
    std::optional<Bytes> bytes = elf.memory_bytes(base, RAM_SIZE);
    if (!bytes) throw std::runtime_error(path.string() + ": its segments span more than the SDRAM");
    if (bytes->empty()) throw std::runtime_error(path.string() + ": no loadable segment: is it the kiosk's image?");
    Piece piece{path.filename().string(), base, std::move(*bytes), 0};
    piece.slot_size = piece.bytes.size();
    return piece;
}

Piece file_piece(const emu::MemoryImage& image) {
    std::ifstream in(image.file, std::ios::binary);
    if (!in) throw std::runtime_error(image.file.string() + ": cannot be read (it is listed in the manifest)");
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The syllable bank is read slot by slot at its address; any other file is one slot.
    std::size_t slot = image.address == SYLLABLE_BANK_BASE && !bytes.empty() && bytes.size() % SYLLABLE_SLOT_SIZE == 0
                           ? SYLLABLE_SLOT_SIZE
                           : bytes.size();
    return Piece{image.file.filename().string(), image.address, std::move(bytes), slot};
}

}  // namespace

KioskContent kiosk_content(const std::filesystem::path& image_elf, const std::filesystem::path& manifest) {
    KioskContent content;
    emu::ElfImage elf = emu::read_elf(image_elf.string());
    content.pieces.push_back(image_piece(elf, image_elf));
    content.entry = elf.entry();
    for (const emu::MemoryImage& image : emu::read_manifest(manifest)) content.pieces.push_back(file_piece(image));
    return content;
}

}  // namespace flashimage

#include "kiosk_pieces.hpp"

#include "front/elf_file.hpp"
#include "front/memory_images.hpp"
#include "s3cev40.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace flashimage {
namespace {

// The image's loadable segments laid out from the lowest address, gaps and the rest of each
// segment's memory size zero: what the loader must leave in SDRAM.
Piece image_piece(const emu::ElfImage& elf, const std::filesystem::path& path) {
    if (elf.segments().empty()) throw std::runtime_error(path.string() + ": no loadable segment: is it the kiosk's image?");
    std::uint64_t low = UINT64_MAX, high = 0;
    for (const emu::ElfSegment& s : elf.segments()) {
        low = std::min<std::uint64_t>(low, s.address);
        high = std::max<std::uint64_t>(high, std::uint64_t{s.address} + std::max<std::uint64_t>(s.memory_size, s.bytes.size()));
    }
    if (high - low > RAM_SIZE) throw std::runtime_error(path.string() + ": its segments span more than the SDRAM");
    Piece piece{path.filename().string(), static_cast<std::uint32_t>(low), Bytes(high - low, 0), 0};
    for (const emu::ElfSegment& s : elf.segments())
        std::copy(s.bytes.begin(), s.bytes.end(), piece.bytes.begin() + static_cast<std::ptrdiff_t>(s.address - low));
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

#include "slot_packing.hpp"

#include "flash_layout.h"
#include "wav_format.hpp"

#include <lz4hc.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace flashimage {
namespace {

struct Form {
    std::size_t verbatim;
    std::size_t doubled;
};

// A WAV recording whose samples are stereo frames with equal channels and after which the
// slot holds only zeros: its header as it is, then one channel. The bytes decide, not what
// the header claims: any other slot is stored whole.
std::optional<Form> doubled_form(std::span<const std::uint8_t> slot) {
    std::string problem;
    std::optional<syllables::WavFormat> wav = syllables::parse_wav(slot, problem);
    if (!wav) return std::nullopt;
    std::size_t offset = wav->data_offset, size = wav->data_size;
    if (offset % 4 != 0 || size % 4 != 0 || offset > slot.size() || size > slot.size() - offset) return std::nullopt;
    for (std::size_t i = offset; i < offset + size; i += 4)
        if (slot[i] != slot[i + 2] || slot[i + 1] != slot[i + 3]) return std::nullopt;
    if (!std::all_of(slot.begin() + static_cast<std::ptrdiff_t>(offset + size), slot.end(),
                     [](std::uint8_t b) { return b == 0; }))
        return std::nullopt;
    return Form{offset, size / 4};
}

Form whole_form(std::span<const std::uint8_t> slot) {
    std::size_t verbatim = slot.size();
    while (verbatim > 0 && slot[verbatim - 1] == 0) --verbatim;  // the unpacking zeroes the rest
    return Form{verbatim, 0};
}

Bytes lz4_block(const Bytes& decoded) {
    Bytes block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(decoded.size()))));
    static const char nothing = 0;  // liblz4 dereferences its source even for no bytes at all
    const char* source = decoded.empty() ? &nothing : reinterpret_cast<const char*>(decoded.data());
    int size = LZ4_compress_HC(source, reinterpret_cast<char*>(block.data()), static_cast<int>(decoded.size()),
                               static_cast<int>(block.size()), LZ4HC_CLEVEL_MAX);
    if (size <= 0)
        throw std::runtime_error("LZ4 could not compress a slot of " + std::to_string(decoded.size()) + " bytes");
    block.resize(static_cast<std::size_t>(size));
    return block;
}

void append_le32(Bytes& out, std::size_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

PackedSlots pack_slots(std::span<const std::uint8_t> piece, std::size_t slot_size) {
    if (slot_size == 0 || piece.size() % slot_size != 0)
        throw std::logic_error("a piece of " + std::to_string(piece.size()) + " bytes is no whole number of " +
                               std::to_string(slot_size) + "-byte slots");
    PackedSlots packed;
    for (std::size_t start = 0; start < piece.size(); start += slot_size) {
        std::span<const std::uint8_t> slot = piece.subspan(start, slot_size);
        std::optional<Form> doubled = doubled_form(slot);
        Form form = doubled ? *doubled : whole_form(slot);
        ++(doubled ? packed.doubled_slots : packed.whole_slots);

        Bytes decoded(slot.begin(), slot.begin() + static_cast<std::ptrdiff_t>(form.verbatim));
        for (std::size_t k = 0; k < form.doubled; ++k) {
            decoded.push_back(slot[form.verbatim + 4 * k]);
            decoded.push_back(slot[form.verbatim + 4 * k + 1]);
        }
        Bytes block = lz4_block(decoded);
        append_le32(packed.bytes, form.verbatim);
        append_le32(packed.bytes, form.doubled);
        append_le32(packed.bytes, block.size());
        static_assert(FLASH_SLOT_RECORD_SIZE == 12);
        packed.bytes.insert(packed.bytes.end(), block.begin(), block.end());
    }
    return packed;
}

}  // namespace flashimage

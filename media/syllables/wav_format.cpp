#include "wav_format.hpp"

#include <algorithm>
#include <cstring>

namespace syllables {
namespace {

void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

std::uint32_t get_le(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int k = count - 1; k >= 0; --k) value = (value << 8) | bytes[at + k];
    return value;
}

bool tag_at(std::span<const std::uint8_t> bytes, std::size_t at, const char (&tag)[5]) {
    return at + 4 <= bytes.size() && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

}  // namespace

std::vector<std::uint8_t> encode_wav(std::span<const std::int16_t> frames, unsigned rate) {
    constexpr std::uint32_t channel_count = 2, bits = 16, block_align = channel_count * bits / 8;
    const auto data_size = static_cast<std::uint32_t>(frames.size() * sizeof(std::int16_t));
    std::vector<std::uint8_t> out;
    out.reserve(canonical_header_size + data_size);
    put_tag(out, "RIFF");
    put_le(out, 36 + data_size, 4);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_le(out, 16, 4);
    put_le(out, 1, 2);  // PCM
    put_le(out, channel_count, 2);
    put_le(out, rate, 4);
    put_le(out, rate * block_align, 4);
    put_le(out, block_align, 2);
    put_le(out, bits, 2);
    put_tag(out, "data");
    put_le(out, data_size, 4);
    for (std::int16_t sample : frames) put_le(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

PlayedSamples played_samples(std::span<const std::uint8_t> slot) {
    static constexpr std::uint8_t tag[] = {'d', 'a', 't', 'a'};
    const auto found = std::search(slot.begin(), slot.end(), std::begin(tag), std::end(tag));
    if (found == slot.end()) return {};
    const auto at = static_cast<std::size_t>(found - slot.begin());
    PlayedSamples played;
    played.found = true;
    if (at + 8 > slot.size()) {
        played.truncated = true;
        return played;
    }
    const std::size_t length = get_le(slot, at + 4, 4);
    const std::size_t room = slot.size() - (at + 8);
    played.truncated = length > room;
    played.bytes = slot.subspan(at + 8, std::min(length, room));
    return played;
}

void append_samples(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& frames) {
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2)
        frames.push_back(static_cast<std::int16_t>(get_le(bytes, at, 2)));
}

std::optional<WavFormat> parse_wav(std::span<const std::uint8_t> file, std::string& problem) {
    if (!tag_at(file, 0, "RIFF") || !tag_at(file, 8, "WAVE")) {
        problem = "does not begin with a RIFF/WAVE header";
        return std::nullopt;
    }
    WavFormat format;
    format.file_size = std::size_t{get_le(file, 4, 4)} + 8;
    if (format.file_size > file.size()) {
        problem = "its RIFF header gives " + std::to_string(format.file_size) + " bytes, more than the " +
                  std::to_string(file.size()) + " there are";
        return std::nullopt;
    }
    bool have_format = false;
    for (std::size_t at = 12; at + 8 <= format.file_size;) {
        const std::size_t size = get_le(file, at + 4, 4);
        if (at + 8 + size > format.file_size) {
            problem = "a chunk at offset " + std::to_string(at) + " runs past the end of the file";
            return std::nullopt;
        }
        if (tag_at(file, at, "fmt ") && size >= 16) {
            format.format_tag = static_cast<std::uint16_t>(get_le(file, at + 8, 2));
            format.channels = static_cast<std::uint16_t>(get_le(file, at + 10, 2));
            format.rate = get_le(file, at + 12, 4);
            format.byte_rate = get_le(file, at + 16, 4);
            format.block_align = static_cast<std::uint16_t>(get_le(file, at + 20, 2));
            format.bits = static_cast<std::uint16_t>(get_le(file, at + 22, 2));
            have_format = true;
        } else if (tag_at(file, at, "data")) {
            if (!have_format) {
                problem = "its \"data\" chunk comes before the \"fmt \" chunk";
                return std::nullopt;
            }
            format.data_offset = at + 8;
            format.data_size = size;
            return format;
        }
        at += 8 + size + (size & 1);  // chunks are padded to an even length
    }
    problem = have_format ? "has no \"data\" chunk" : "has no \"fmt \" chunk";
    return std::nullopt;
}

}  // namespace syllables

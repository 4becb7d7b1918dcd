// RIFF/WAVE files of 16-bit stereo PCM: written with the canonical 44-byte header, and read the
// way the board's player reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace syllables {

inline constexpr std::size_t canonical_header_size = 44;

// A complete WAV file: `frames` interleaved left, right, 16-bit, marked with `rate`.
std::vector<std::uint8_t> encode_wav(std::span<const std::int16_t> frames, unsigned rate);

// The sample bytes the board plays from a recording in a slot: from the first "data" tag, as
// many bytes as its length field says, bounded by the slot. Empty when the slot has no tag.
struct PlayedSamples {
    std::span<const std::uint8_t> bytes;
    bool found = false;      // a "data" tag lies in the slot
    bool truncated = false;  // its length field reaches past the slot
};
PlayedSamples played_samples(std::span<const std::uint8_t> slot);

// Appends little-endian 16-bit samples to `frames`.
void append_samples(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& frames);

// What the "fmt " chunk of a file says, read by the RIFF chunk structure.
struct WavFormat {
    std::uint16_t format_tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint32_t byte_rate = 0;
    std::uint16_t block_align = 0;
    std::uint16_t bits = 0;
    std::size_t data_offset = 0;  // of the sample bytes of the "data" chunk
    std::size_t data_size = 0;
    std::size_t file_size = 0;  // as the RIFF header gives it, header included
};
// Parses the chunk structure; the message says what is wrong when it does not parse.
std::optional<WavFormat> parse_wav(std::span<const std::uint8_t> file, std::string& problem);

}  // namespace syllables

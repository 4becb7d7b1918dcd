#include "front/files/image_checks.hpp"

#include "bmp_check.h"
#include "wav_locate.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace emu {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::string format(const char* fmt, unsigned long a = 0, unsigned long b = 0) {
    char text[200];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

// Whether the kiosk shows the picture is the firmware's own check (bmp_is_panel_picture, built
// for the host); what is wrong with one it does not show is said field by field.
void check_picture(const std::uint8_t* file, std::size_t size, std::vector<std::string>& problems) {
    // The firmware reads the slot, which holds zeros past a short file.
    std::vector<std::uint8_t> slot(file, file + std::min<std::size_t>(size, kPictureSlots.slot_bytes));
    slot.resize(std::max<std::size_t>(slot.size(), 54));
    const std::uint8_t* p = slot.data();
    if (size < 54 || p[0] != 'B' || p[1] != 'M') {
        problems.push_back("not a BMP file: the kiosk shows its 'no picture' screen instead");
        return;
    }
    if (!bmp_is_panel_picture(p)) {
        const std::uint32_t offset = bmp_pixel_offset(p), header = le32(p + 14);
        const std::int32_t width = static_cast<std::int32_t>(le32(p + 18)),
                           height = static_cast<std::int32_t>(le32(p + 22));
        const std::uint16_t bpp = le16(p + 28);
        const std::uint32_t compression = le32(p + 30);
        const std::size_t before = problems.size();
        if (header < 40) problems.push_back(format("BMP information header of %lu bytes: expected 40 or more", header));
        if (width == 320 && height == -240)
            problems.push_back(
                "a top-down BMP (top row first): the kiosk reads bottom-up ones; convert it with "
                "build/bin/wallpaper");
        else if (width != 320 || height != 240)
            problems.push_back(std::to_string(width) + " x " + std::to_string(height) +
                               " pixels: the panel needs 320 x 240 (bottom-up); convert it with build/bin/wallpaper");
        if (bpp != 4)
            problems.push_back(
                format("%lu bits per pixel: the kiosk reads 4 (16 greys); convert it with build/bin/wallpaper", bpp));
        if (compression != 0) problems.push_back("compressed BMP: the kiosk reads uncompressed pixels only");
        if (static_cast<std::uint64_t>(offset) + 38400 > kPictureSlots.slot_bytes)
            problems.push_back(format("pixel data at offset %lu runs past the picture's 64 KB slot", offset));
        if (problems.size() == before)
            problems.push_back("the kiosk does not take it for a picture: it shows its 'no picture' screen instead");
    } else if (bmp_pixel_offset(p) + 38400 > size) {
        problems.push_back(
            format("the file ends %lu bytes before its pixel data does: the rest of the picture shows "
                   "whatever memory holds there",
                   bmp_pixel_offset(p) + 38400 - size));
    }
    if (size > kPictureSlots.slot_bytes)
        problems.push_back(format("%lu bytes: more than the 64 KB slot, it overwrites the next picture", size));
}

// Where the kiosk takes a recording's samples from, as its own wav_locate (built for the host)
// finds them: after the first "data" bytes of the slot whose length field is in it too,
// wherever they are, chunk or not. The offset of those bytes.
std::optional<std::size_t> first_data_tag(const std::uint8_t* p, std::size_t size) {
    WavSamples samples{};
    if (!wav_locate(p, static_cast<uint32>(size), &samples)) return std::nullopt;
    return samples.offset - 8;
}

void check_recording(unsigned unit, const std::uint8_t* p, std::size_t size, std::vector<std::string>& problems) {
    auto problem = [&](const std::string& text) { problems.push_back(format("slot %lu: ", unit) + text); };
    const std::optional<std::size_t> played = first_data_tag(p, size);
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
        problem(played ? format("not a RIFF/WAVE recording: the kiosk plays the bytes after the \"data\" at offset %lu "
                                "as sound",
                                *played)
                       : "not a RIFF/WAVE recording: the kiosk plays nothing from it");
        return;
    }
    for (std::size_t at = 12; at + 8 <= size;) {
        std::uint32_t length = le32(p + at + 4);
        if (std::memcmp(p + at, "fmt ", 4) == 0 && at + 24 <= size) {
            std::uint16_t format_tag = le16(p + at + 8), channels = le16(p + at + 10), bits = le16(p + at + 22);
            std::uint32_t rate = le32(p + at + 12);
            if (format_tag != 1 || channels != 2 || bits != 16)
                problem("not 16-bit stereo PCM: it will play as noise (pack it with the bank packer)");
            if (rate != 15625) problem(format("marked %lu Hz: it is played at 15625 Hz", rate));
        }
        if (std::memcmp(p + at, "data", 4) == 0) {
            if (played != at)
                problem(
                    format("the bytes \"data\" at offset %lu come before its data chunk (at %lu): the kiosk plays "
                           "from the first ones; remove them (pack it with the bank packer)",
                           *played, at));
            else if (at + 8 + static_cast<std::uint64_t>(length) > size)
                problem(format("its data chunk of %lu bytes runs past the end of the slot", length));
            return;
        }
        at += 8 + static_cast<std::size_t>(length) + (length & 1);
    }
    problem(played ? format("no data chunk inside the slot, but the bytes \"data\" at offset %lu: the kiosk plays what "
                            "follows them as sound",
                            *played)
                   : "no \"data\" chunk inside the slot: it plays nothing");
}

}  // namespace

std::vector<std::string> check_memory_image(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> problems;
    if (kPictureSlots.starts_slot(address)) {
        check_picture(bytes.data(), bytes.size(), problems);
    } else if (kSyllableBank.starts_slot(address)) {
        const std::uint32_t slot = kSyllableBank.slot_bytes;
        unsigned first = kSyllableBank.index(address);
        for (std::size_t at = 0; at < bytes.size() && first + at / slot < kSyllableBank.count; at += slot) {
            std::size_t n = std::min<std::size_t>(slot, bytes.size() - at);
            check_recording(first + static_cast<unsigned>(at / slot), bytes.data() + at, n, problems);
        }
        if (problems.size() > 8) {
            std::size_t more = problems.size() - 8;
            problems.resize(8);
            problems.push_back(format("... and %lu more slots with problems", more));
        }
    }
    return problems;
}

}  // namespace emu

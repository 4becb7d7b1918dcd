// The loader's checks of pictures and recordings: every way a user gets a memory image wrong
// is named, a right one passes silently.
#include "front/files/image_checks.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace emu;

namespace {

// BMP and WAV fields are little-endian, so the lowest byte goes first whatever the host's order.
// The caller must leave room for all four bytes.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Builds a 4-bit BMP: 14 bytes of file header, 40 of info header and 16 palette entries of 4 bytes
// make 118, then 320 * 240 / 2 = 38,400 bytes of pixels. The arguments change header fields alone;
// the file stays 38,518 bytes long, so a case can claim what the bytes do not hold.
std::vector<std::uint8_t> bmp(std::int32_t width = 320, std::int32_t height = 240, std::uint16_t bpp = 4,
                              std::uint32_t offset = 118) {
    std::vector<std::uint8_t> b(118 + 38400, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    // A negative height marks a BMP whose rows run from the top down.
    put32(b, 22, static_cast<std::uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, bpp);
    return b;
}

// A 44-byte header and always 400 bytes of samples: data_length is just what the header claims.
// Without with_data the last chunk is tagged "junk", so the file has no data chunk.
std::vector<std::uint8_t> wav(std::uint32_t data_length = 400, std::uint32_t rate = 15625, std::uint16_t channels = 2,
                              bool with_data = true) {
    std::vector<std::uint8_t> b(44 + 400, 0);
    std::memcpy(b.data(), "RIFFxxxxWAVEfmt ", 16);
    put32(b, 16, 16);
    put16(b, 20, 1);
    put16(b, 22, channels);
    put32(b, 24, rate);
    put16(b, 34, 16);
    std::memcpy(&b[36], with_data ? "data" : "junk", 4);
    put32(b, 40, data_length);
    return b;
}

// Looks for a part of any message, so a case passes even if its image draws other complaints too.
bool mentions(const std::vector<std::string>& problems, const char* text) {
    for (const std::string& p : problems)
        if (p.find(text) != std::string::npos) return true;
    return false;
}

TEST(ImageChecks, PicturesAreCheckedAtTheirSlots) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* problem;  // nullptr: no problem
    };
    std::vector<std::uint8_t> noise(5000, 0x5A);
    // 20,000 of the 38,400 pixel bytes remain, which gives the 18,400 missing ones expected below.
    std::vector<std::uint8_t> truncated = bmp();
    truncated.resize(118 + 20000);
    const Case cases[] = {
        {"a right picture", bmp(), nullptr},
        {"not a BMP", noise, "not a BMP"},
        {"wrong size", bmp(640, 480), "640 x 480"},
        {"top-down", bmp(320, -240), "top-down"},
        {"wrong depth", bmp(320, 240, 8), "8 bits per pixel"},
        {"pixel data past the slot", bmp(320, 240, 4, 60000), "runs past"},
        {"the last offset that fits", bmp(320, 240, 4, kPictureSlots.slot_bytes - 38400),
         "ends 27018 bytes before its pixel data"},
        {"a file cut short", truncated, "ends 18400 bytes before its pixel data"},
    };
    // A right picture must draw no message at all, while a wrong one must draw at least the one
    // named. For the last offset that fits, the pixels end exactly at the slot's end: 38,518 +
    // 27,018 = 65,536, so the slot is not overrun but the file is too short.
    for (const Case& c : cases) {
        auto problems = check_memory_image(kPictureSlots.slot(2), c.bytes);
        if (!c.problem) EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
        else EXPECT_TRUE(mentions(problems, c.problem)) << c.what;
    }
    // The same noise draws a complaint in a slot; at the first address after the slots it is not
    // judged as a picture.
    EXPECT_TRUE(check_memory_image(kPictureSlots.end(), noise).empty()) << "not a picture slot";
}

TEST(ImageChecks, EachBankSlotIsCheckedAndNamed) {
    std::vector<std::uint8_t> bank(3 * kSyllableBank.slot_bytes, 0);
    // Copies a recording to the start of its slot and leaves the rest zero. Nothing here checks
    // the length, so the recording must fit in the bank.
    auto place = [&](unsigned slot, const std::vector<std::uint8_t>& w) {
        std::memcpy(&bank[slot * kSyllableBank.slot_bytes], w.data(), w.size());
    };
    place(0, wav());
    place(1, wav(0x9000));                // length runs past the slot
    place(2, wav(400, 22050, 1, false));  // mono, other rate, no data tag
    // One image covers three slots, so the messages carry the slot number; slot 2 shows that
    // several faults in one slot are all reported.
    auto problems = check_memory_image(kSyllableBank.base, bank);
    EXPECT_FALSE(mentions(problems, "slot 0:"));
    EXPECT_TRUE(mentions(problems, "slot 1: its data chunk"));
    EXPECT_TRUE(mentions(problems, "slot 2: not 16-bit stereo"));
    EXPECT_TRUE(mentions(problems, "slot 2: marked 22050 Hz"));
    EXPECT_TRUE(mentions(problems, "slot 2: no \"data\" chunk"));
}

// The kiosk plays from the first bytes "data" of a slot, chunk or not: the loader says so
// where that is not the recording's data chunk.
TEST(ImageChecks, TheBankSlotIsJudgedWhereTheKioskLooksForItsSamples) {
    std::vector<std::uint8_t> bank(4 * kSyllableBank.slot_bytes, 0);
    auto place = [&](unsigned slot, const std::vector<std::uint8_t>& w, std::size_t at = 0) {
        std::memcpy(&bank[slot * kSyllableBank.slot_bytes + at], w.data(), w.size());
    };
    // The LIST chunk's body starts at 44 and is 12 bytes long, so the next chunk is at 56, where
    // the real data chunk goes in. A plain search for "data" stops at 48, inside the list.
    std::vector<std::uint8_t> listed = wav();
    std::memcpy(&listed[36], "LIST", 4);  // the data chunk becomes a list holding "data"...
    put32(listed, 40, 12);
    std::memcpy(&listed[48], "data", 4);
    std::vector<std::uint8_t> real = {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};  // ...and the real one follows
    listed.insert(listed.begin() + 56, real.begin(), real.end());
    place(0, listed);
    place(1, std::vector<std::uint8_t>(kSyllableBank.slot_bytes, 0xA7));  // noise without the tag
    place(2, std::vector<std::uint8_t>(kSyllableBank.slot_bytes, 0xA7));
    // Written over the noise already in slot 2, so the order of the two calls matters; 0x4000 is
    // the 16384 in the message.
    place(2, {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF}, 0x4000);  // noise with the tag
    // The "junk" chunk runs from 44 to 444, so the tag at 100 lies inside its body and starts no
    // chunk.
    std::vector<std::uint8_t> no_chunk = wav(400, 15625, 2, false);
    std::memcpy(&no_chunk[100], "data", 4);
    place(3, no_chunk);
    auto problems = check_memory_image(kSyllableBank.base, bank);
    EXPECT_TRUE(mentions(problems, "slot 0: the bytes \"data\" at offset 48 come before its data chunk (at 56)"));
    EXPECT_TRUE(mentions(problems, "slot 1: not a RIFF/WAVE recording: the kiosk plays nothing"));
    EXPECT_TRUE(mentions(
        problems, "slot 2: not a RIFF/WAVE recording: the kiosk plays the bytes after the \"data\" at offset 16384"));
    EXPECT_TRUE(mentions(problems, "slot 3: no data chunk inside the slot, but the bytes \"data\" at offset 100"));
}

}  // namespace

// The flash image on a small fixture: the packer's forms for each kind of slot, the table
// check on every kind of fault, damaged pieces refused without a byte written outside their
// place, and content the flash cannot take refused with its reason.
#include "flash_image.h"
#include "boot_memory.h"
#include "crc32.h"
#include "flash_writer.hpp"
#include "wav_format.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

using flashimage::Bytes;
using flashimage::Piece;
constexpr std::size_t kSlot = 2048;
constexpr std::uint8_t kGuard = 0xA5;
// The fixture's places in SDRAM: the image at the bottom of the loader's region, a picture and
// the bank where the firmware's map puts them, and an address none of the pieces covers.
constexpr std::uint32_t kImageAt = BOOT_LOAD_START;
constexpr std::uint32_t kPictureAt = WALLPAPER_BASE;
constexpr std::uint32_t kBankAt = SYLLABLE_BANK_BASE;
constexpr std::uint32_t kNowhere = kImageAt + 0x300000;

Bytes noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// A WAV recording in a zeroed slot; `right` gives each frame's right sample from its left.
Bytes recording_slot(std::size_t frames, const std::function<std::int16_t(std::int16_t, std::size_t)>& right) {
    std::vector<std::int16_t> samples;
    for (std::size_t k = 0; k < frames; ++k) {
        auto left = static_cast<std::int16_t>(9000 * ((k * 37) % 11) / 10 - 4000);
        samples.push_back(left);
        samples.push_back(right(left, k));
    }
    Bytes slot = syllables::encode_wav(samples, 15625);
    slot.resize(kSlot, 0);
    return slot;
}

Bytes equal_channels(std::size_t frames) {
    return recording_slot(frames, [](std::int16_t l, std::size_t) { return l; });
}

struct SlotKind {
    const char* what;
    Bytes slot;
    bool doubled;
};

std::vector<SlotKind> slot_kinds() {
    Bytes trailing = equal_channels(300);
    trailing[kSlot - 1] = 1;
    Bytes odd_length = equal_channels(300);
    odd_length[40] = static_cast<std::uint8_t>(odd_length[40] - 2);  // the data chunk 2 bytes shorter
    Bytes too_long = equal_channels(300);
    too_long[40] = 0xFF, too_long[41] = 0xFF;  // the data chunk claims more than the slot
    Bytes empty_recording = equal_channels(0);
    return {
        {"equal channels, then zeros", equal_channels(300), true},
        {"a recording filling the slot", equal_channels((kSlot - 44) / 4), true},
        {"no samples at all", empty_recording, true},
        {"one frame with channels that differ",
         recording_slot(300,
                        [](std::int16_t l, std::size_t k) { return static_cast<std::int16_t>(k == 150 ? l + 1 : l); }),
         false},
        {"one frame whose channels differ in their high bytes",
         recording_slot(
             300, [](std::int16_t l, std::size_t k) { return static_cast<std::int16_t>(k == 150 ? l + 256 : l); }),
         false},
        {"a byte after the samples", trailing, false},
        {"half a frame of samples", odd_length, false},
        {"samples past the slot", too_long, false},
        {"no recording", noise(kSlot, 3), false},
        {"all zero", Bytes(kSlot, 0), false},
    };
}

struct Fixture {
    std::vector<Piece> pieces;
    Bytes image;
};

Fixture fixture() {
    Fixture f;
    Bytes program = noise(300, 1);
    program.resize(400, 0);  // a zero tail, like the image's .bss
    f.pieces.push_back({"image.bin", kImageAt, program, program.size()});
    Bytes bank;
    for (const SlotKind& k : slot_kinds()) bank.insert(bank.end(), k.slot.begin(), k.slot.end());
    f.pieces.push_back({"bank.bin", kBankAt, bank, kSlot});
    f.pieces.push_back({"odd.bmp", kPictureAt, noise(1001, 2), 1001});
    f.image = flashimage::write_flash_image(noise(100, 9), f.pieces, kImageAt).bytes;
    return f;
}

const std::uint8_t* table_of(const Bytes& image) { return image.data() + FLASH_TABLE_OFFSET; }
std::uint32_t room_of(const Bytes& image) { return static_cast<std::uint32_t>(image.size() - FLASH_TABLE_OFFSET); }

flash_header header_of(const Bytes& image) {
    flash_header h;
    std::memcpy(&h, table_of(image), sizeof h);
    return h;
}

void put_header(Bytes& image, flash_header h, bool fix_crc) {
    if (fix_crc) h.table_crc = crc32_update(0, reinterpret_cast<const std::uint8_t*>(&h) + 8, sizeof h - 8);
    std::memcpy(image.data() + FLASH_TABLE_OFFSET, &h, sizeof h);
}

// Unpacks piece n into exactly its size between guard bytes.
struct Unpacked {
    flash_status status;
    Bytes bytes;
    bool guards_intact;
};
Unpacked unpack(const Bytes& image, std::uint32_t n) {
    std::size_t size = header_of(image).pieces[n].size;
    Bytes room(size + 128, kGuard);
    flash_status status = flash_unpack_piece(table_of(image), n, room.data() + 64);
    std::uint32_t crc = 0;
    if (status == FLASH_OK) status = flash_verify_piece(table_of(image), n, room.data() + 64, &crc);
    bool guards = std::all_of(room.begin(), room.begin() + 64, [](std::uint8_t b) { return b == kGuard; }) &&
                  std::all_of(room.end() - 64, room.end(), [](std::uint8_t b) { return b == kGuard; });
    return {status, Bytes(room.begin() + 64, room.end() - 64), guards};
}

TEST(FlashImage, EachKindOfSlotTakesItsFormAndUnpacksByteForByte) {
    for (const SlotKind& k : slot_kinds()) {
        flashimage::PackedSlots packed = flashimage::pack_slots(k.slot, kSlot);
        EXPECT_EQ(packed.doubled_slots, k.doubled ? 1u : 0u) << k.what;
        EXPECT_EQ(packed.whole_slots, k.doubled ? 0u : 1u) << k.what;
    }
    Fixture f = fixture();
    std::uint32_t bad = 0;
    ASSERT_EQ(flash_check_table(table_of(f.image), room_of(f.image), &bad), FLASH_OK);
    for (std::uint32_t n = 0; n < f.pieces.size(); ++n) {
        Unpacked u = unpack(f.image, n);
        EXPECT_EQ(u.status, FLASH_OK) << f.pieces[n].name;
        EXPECT_TRUE(u.bytes == f.pieces[n].bytes) << f.pieces[n].name;
        EXPECT_TRUE(u.guards_intact) << f.pieces[n].name;
    }
}

TEST(FlashImage, TheTableCheckNamesWhatIsWrong) {
    const Fixture f = fixture();
    struct Case {
        const char* what;
        std::function<void(flash_header&)> change;
        bool fix_crc;
        flash_status status;
        std::uint32_t bad_piece;
    };
    const std::uint32_t whole = FLASH_WHOLE_TABLE;
    const Case cases[] = {
        {"no magic", [](flash_header& h) { h.magic = 0xFFFFFFFF; }, true, FLASH_NO_TABLE, whole},
        {"a byte changed", [](flash_header& h) { h.pieces[1].address += 4; }, false, FLASH_TABLE_DAMAGED, whole},
        {"another format", [](flash_header& h) { h.format = 2; }, true, FLASH_OTHER_FORMAT, whole},
        {"no pieces", [](flash_header& h) { h.piece_count = 0; }, true, FLASH_TABLE_INVALID, whole},
        {"more pieces than the table holds", [](flash_header& h) { h.piece_count = FLASH_MAX_PIECES + 1; }, true,
         FLASH_TABLE_INVALID, whole},
        {"data past the flash", [](flash_header& h) { h.data_size += 4096; }, true, FLASH_TABLE_INVALID, whole},
        {"main outside every piece", [](flash_header& h) { h.entry = kNowhere; }, true, FLASH_TABLE_INVALID, whole},
        {"main not word-aligned", [](flash_header& h) { h.entry += 2; }, true, FLASH_TABLE_INVALID, whole},
        {"a name without its end", [](flash_header& h) { std::memset(h.pieces[2].name, 'x', FLASH_NAME_SIZE); }, true,
         FLASH_TABLE_INVALID, 2},
        {"an empty name", [](flash_header& h) { h.pieces[2].name[0] = '\0'; }, true, FLASH_TABLE_INVALID, 2},
        {"into the loader's SDRAM", [](flash_header& h) { h.pieces[2].address = BOOT_WORK_START; }, true,
         FLASH_TABLE_INVALID, 2},
        {"into the stacks", [](flash_header& h) { h.pieces[2].address = BOOT_LOAD_END - 1000; }, true,
         FLASH_TABLE_INVALID, 2},
        {"past the top of memory", [](flash_header& h) { h.pieces[2].address = 0xFFFFFF00; }, true, FLASH_TABLE_INVALID,
         2},
        {"not word-aligned", [](flash_header& h) { h.pieces[2].address += 1; }, true, FLASH_TABLE_INVALID, 2},
        {"over another piece", [](flash_header& h) { h.pieces[2].address = kImageAt + 0x100; }, true,
         FLASH_TABLE_INVALID, 2},
        {"no whole number of slots", [](flash_header& h) { h.pieces[1].size -= 4; }, true, FLASH_TABLE_INVALID, 1},
        {"slots of no whole words", [](flash_header& h) { h.pieces[1].slot_size = 6, h.pieces[1].size = 6 * 3; }, true,
         FLASH_TABLE_INVALID, 1},
        {"packed bytes inside the table", [](flash_header& h) { h.pieces[0].offset = 8; }, true, FLASH_TABLE_INVALID,
         0},
        {"packed bytes past the image", [](flash_header& h) { h.pieces[1].packed_size = h.data_size; }, true,
         FLASH_TABLE_INVALID, 1},
        {"a size that wraps",
         [](flash_header& h) {
             h.pieces[2].size = 0xFFFFFFFF;
             h.pieces[2].slot_size = 0xFFFFFFFF;
         },
         true, FLASH_TABLE_INVALID, 2},
    };
    for (const Case& c : cases) {
        Bytes image = f.image;
        flash_header h = header_of(image);
        c.change(h);
        put_header(image, h, c.fix_crc);
        std::uint32_t bad = 12345;
        EXPECT_EQ(flash_check_table(table_of(image), room_of(image), &bad), c.status) << c.what;
        EXPECT_EQ(bad, c.bad_piece) << c.what;
    }
    std::uint32_t bad = 0;
    EXPECT_EQ(flash_check_table(table_of(f.image), sizeof(flash_header) - 1, &bad), FLASH_NO_TABLE)
        << "a flash too small";
}

TEST(FlashImage, DamagedPiecesAreRefusedWithoutAByteWrittenOutsideThem) {
    const Fixture f = fixture();
    const flash_header h = header_of(f.image);
    const flash_piece& bank = h.pieces[1];
    const std::size_t records = FLASH_TABLE_OFFSET + bank.offset;  // the bank's first slot record
    struct Case {
        const char* what;
        std::function<void(Bytes&, flash_header&)> change;
        flash_status status;
    };
    const Case cases[] = {
        {"a sample changed", [&](Bytes& b, flash_header&) { b[records + 12 + 60] ^= 0x10; }, PIECE_CHECKSUM},
        {"a block longer than the piece's bytes", [&](Bytes& b, flash_header&) { b[records + 10] = 0x7F; },
         PIECE_MALFORMED},
        {"a block that decodes short", [&](Bytes& b, flash_header&) { b[records + 4] ^= 1; }, PIECE_MALFORMED},
        {"more kept bytes than the slot", [&](Bytes& b, flash_header&) { b[records + 1] = 0x7F; }, PIECE_MALFORMED},
        {"doubled samples off a word", [&](Bytes& b, flash_header&) { b[records] ^= 1; }, PIECE_MALFORMED},
        {"the last record missing", [&](Bytes&, flash_header& t) { t.pieces[1].packed_size -= 40; }, PIECE_MALFORMED},
        {"bytes after the last record", [&](Bytes&, flash_header& t) { t.pieces[1].packed_size += 4; },
         PIECE_MALFORMED},
        {"the table's CRC-32 of the piece", [&](Bytes&, flash_header& t) { t.pieces[1].crc ^= 1; }, PIECE_CHECKSUM},
    };
    for (const Case& c : cases) {
        Bytes image = f.image;
        flash_header t = h;
        c.change(image, t);
        put_header(image, t, true);
        std::uint32_t bad = 0;
        ASSERT_EQ(flash_check_table(table_of(image), room_of(image), &bad), FLASH_OK) << c.what;
        Unpacked u = unpack(image, 1);
        EXPECT_EQ(u.status, c.status) << c.what;
        EXPECT_TRUE(u.guards_intact) << c.what << ": wrote outside the piece";
    }
}

TEST(FlashImage, ContentTheFlashCannotTakeIsRefusedWithItsReason) {
    const Piece small{"small.bin", kImageAt, noise(64, 5), 64};
    struct Case {
        const char* what;
        Bytes boot;
        std::vector<Piece> pieces;
        std::uint32_t entry;
        const char* message;
    };
    const Case cases[] = {
        {"more than 2 MB",
         {},
         {small, {"big.bin", kBankAt, noise(FLASH_SIZE, 6), FLASH_SIZE}},
         kImageAt,
         "more than the board's 2048 KB flash"},
        {"a boot program past the table",
         Bytes(FLASH_TABLE_OFFSET + 1, 0),
         {small},
         kImageAt,
         "before the flash image's table"},
        {"two pieces in one place",
         {},
         {small, {"other.bin", kImageAt + 0x20, noise(64, 7), 64}},
         kImageAt,
         "overlaps small.bin"},
        {"a piece in the stacks",
         {},
         {{"high.bin", BOOT_LOAD_END - 16, noise(64, 8), 64}},
         BOOT_LOAD_END - 16,
         "do not lie word-aligned in"},
        {"a name too long",
         {},
         {{"a-name-of-16-chr", kImageAt, noise(64, 8), 64}},
         kImageAt,
         "must have 1 to 15 characters"},
        {"main outside the pieces", {}, {small}, kNowhere, "lies in none of the pieces"},
        {"no pieces", {}, {}, kImageAt, "holds 1 to 16 pieces"},
    };
    for (const Case& c : cases) {
        try {
            flashimage::write_flash_image(c.boot, c.pieces, c.entry);
            ADD_FAILURE() << c.what << ": written all the same";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

}  // namespace

// Memory images that are wrong in the ways a user gets them wrong, on the whole kiosk: the
// loader names the file and the problem, the kiosk goes on, shows the no-picture screen or
// plays what the slot holds, and never reads outside the image's own slot.
#include "harness/kiosk_fixture.hpp"
#include "memory_watch.hpp"

#include "board/host_call.hpp"
#include "front/app/memory_images.hpp"
#include "front/files/elf_file.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>

using namespace boardtest;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kPictures = emu::kPictureSlots.base, kPictureSlot = emu::kPictureSlots.slot_bytes,
                        kPicturesEnd = emu::kPictureSlots.end();
constexpr std::uint32_t kBank = emu::kSyllableBank.base, kBankSlot = emu::kSyllableBank.slot_bytes;
constexpr std::uint32_t kScreenBytes = 38400;

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 4-bit BMP with a grey ramp palette and `file_bytes` bytes in all; its pixels (a pattern
// that no two rows share) start at `offset`, as far as the file goes.
std::vector<std::uint8_t> bmp(std::int32_t width, std::int32_t height, std::uint16_t bpp, std::uint32_t offset,
                              std::size_t file_bytes = kPictureSlot) {
    std::vector<std::uint8_t> b(file_bytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(file_bytes));
    put32(b, 10, offset);
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, bpp);
    for (int i = 0; i < 16; ++i) std::memset(&b[54 + 4 * i], i * 17, 3);
    for (std::size_t i = offset; i < file_bytes; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + i / 160) & 0xFF);
    return b;
}

std::vector<std::uint8_t> noise(std::size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> b(bytes);
    for (std::uint8_t& byte : b) byte = static_cast<std::uint8_t>(random());
    // Noise that happens to hold the tag is a case of its own.
    for (std::size_t i = 0; i + 4 <= bytes; ++i)
        if (std::memcmp(&b[i], "data", 4) == 0) b[i] = 'D';
    return b;
}

// The screen without the clock's eight cells, which the tick redraws whatever else is shown.
std::vector<std::uint8_t> without_clock(const std::uint8_t* frame) {
    std::vector<std::uint8_t> s(frame, frame + kScreenBytes);
    for (int y = 224; y < 240; ++y) std::fill(&s[y * 160 + 126], &s[y * 160 + 158], 0);
    return s;
}

// The no-picture screen as the image draws it: a wallpaper of an empty slot, on a board of its own.
const std::vector<std::uint8_t>& no_picture_screen() {
    static const std::vector<std::uint8_t> screen = [] {
        emu::Board board;
        board.diagnostics.sink = [](const std::string&) {};
        emu::ElfImage image = emu::read_elf(image_dir() + "/kiosk.elf");
        board.load(image);
        board.boot();
        emu::begin_host_call(board, board.symbol("lcd_putWallpaper"), {kPicturesEnd});  // zeros: no BMP
        EXPECT_TRUE(emu::finish_host_call(board, emu::kTicksPerSecond));
        return without_clock(board.cpu.host_pointer(board.symbol("lcd_buffer"), kScreenBytes));
    }();
    return screen;
}

class BadImagesTest : public KioskFixture {
protected:
    void TearDown() override {
        KioskFixture::TearDown();
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    // Loads `bytes` as the file `name` at `address`, as --load does over the shipped media, and
    // returns what the loader warned.
    std::vector<std::string> load_file(const std::string& name, std::uint32_t address,
                                       const std::vector<std::uint8_t>& bytes) {
        if (folder_.empty()) {
            char pattern[] = "/tmp/bad-images-XXXXXX";
            folder_ = mkdtemp(pattern);
        }
        fs::path file = folder_ / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::size_t before = board->diagnostics.warnings().size();
        emu::load_memory_image(*board, emu::MemoryImage{address, file});
        const auto& all = board->diagnostics.warnings();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    std::vector<std::uint8_t> screen() {
        return without_clock(board->cpu.host_pointer(symbol("lcd_buffer"), kScreenBytes));
    }

    // The picture in the slot at `address` as the panel shows it: rows bottom first, complemented.
    std::vector<std::uint8_t> slot_as_shown(std::uint32_t address, std::uint32_t offset) {
        const std::uint8_t* pixels = board->cpu.host_pointer(address + offset, kScreenBytes);
        std::vector<std::uint8_t> s(kScreenBytes);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 160; ++x) s[y * 160 + x] = static_cast<std::uint8_t>(~pixels[(239 - y) * 160 + x]);
        return without_clock(s.data());
    }

    fs::path folder_;
};

// One warning names the file, the slot (when there is one) and the problem.
::testing::AssertionResult names(const std::vector<std::string>& warnings, const std::string& file,
                                 const std::string& problem, const std::string& slot = "") {
    for (const std::string& w : warnings)
        if (w.find(file + " at ") != std::string::npos && w.find(slot) != std::string::npos &&
            w.find(problem) != std::string::npos)
            return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure() << "no warning names " << file << ", " << slot
                                                                       << " and '" << problem << "'; the loader said:";
    for (const std::string& w : warnings) failure << "\n  " << w;
    return failure;
}

struct Picture {
    unsigned key;
    std::uint32_t slot;
    const char* text;  // its Spanish description
};
// The catalogue as the Spanish menu offers it: key, slot, description.
const Picture kCatalogue[5] = {
    {0x0, kPictures + 2 * kPictureSlot, "pikachu_es"}, {0x4, kPictures + 0 * kPictureSlot, "arbol_es"},
    {0x8, kPictures + 3 * kPictureSlot, "harry_es"},   {0xC, kPictures + 4 * kPictureSlot, "mapa_es"},
    {0x1, kPictures + 1 * kPictureSlot, "padrino_es"},
};

struct PictureCase {
    const char* what;
    const char* file;
    std::vector<std::uint8_t> bytes;  // empty: the slot is left with nothing loaded
    const char* warning;              // nullptr: the loader has nothing to say
    bool shown;                       // the slot's pixels are shown; else the no-picture screen
    std::uint32_t offset = 118;
};

TEST_F(BadImagesTest, AWrongPictureShowsTheNoPictureScreenWhileItsDescriptionIsSpokenWhole) {
    std::vector<std::uint8_t> not_bmp = noise(kPictureSlot, 1);
    std::memcpy(not_bmp.data(), "\x89PNG\r\n\x1a\n", 8);
    const std::vector<PictureCase> groups[2] = {
        {
            {"a PNG where a BMP belongs", "poster.png", not_bmp, "not a BMP", false},
            {"a picture of the wrong size", "big.bmp", bmp(640, 480, 4, 118), "640 x 480", false},
            {"a picture of the wrong depth", "deep.bmp", bmp(320, 240, 8, 118), "8 bits per pixel", false},
            {"pixel data past the slot", "far.bmp", bmp(320, 240, 4, 60000), "runs past the picture's 64 KB slot",
             false},
            {"a top-down picture", "upside.bmp", bmp(320, -240, 4, 118), "top-down", false},
        },
        {
            {"nothing loaded in the slot", "", {}, nullptr, false},
            {"pixels in the slot's last bytes", "last.bmp", bmp(320, 240, 4, kPictureSlot - kScreenBytes), nullptr,
             true, kPictureSlot - kScreenBytes},
            {"a file cut short", "short.bmp", bmp(320, 240, 4, 118, 118 + 20000), "the file ends 18400 bytes before",
             true},
        },
    };
    for (const std::vector<PictureCase>& group : groups) {
        boot_to_language_menu();
        for (std::size_t i = 0; i < group.size(); ++i) {
            const PictureCase& c = group[i];
            if (c.bytes.empty())
                std::memset(board->cpu.host_pointer(kCatalogue[i].slot, kPictureSlot), 0, kPictureSlot);
            else if (c.warning)
                EXPECT_TRUE(names(load_file(c.file, kCatalogue[i].slot, c.bytes), c.file, c.warning)) << c.what;
            else EXPECT_TRUE(load_file(c.file, kCatalogue[i].slot, c.bytes).empty()) << c.what;
        }
        press(0x0);  // Spanish
        run_for(300 * emu::kTicksPerMs);
        for (std::size_t i = 0; i < group.size(); ++i) {
            const PictureCase& c = group[i];
            const Picture& p = kCatalogue[i];
            SCOPED_TRACE(c.what);
            MemoryWatch watch(*board);
            watch.forbid_reads(kPictures, p.slot);
            watch.forbid_reads(p.slot + kPictureSlot, kPicturesEnd + 0x100);
            heard.clear();
            press(p.key);  // from the list, or from the last picture once its description is over
            run_for(300 * emu::kTicksPerMs);
            EXPECT_TRUE(screen() == (c.shown ? slot_as_shown(p.slot, c.offset) : no_picture_screen()))
                << (c.shown ? "the slot's pixels" : "the no-picture screen");
            wait_until_quiet();
            expect_heard(units_of(text(p.text)));
            EXPECT_TRUE(watch.hits().empty()) << watch.describe();
        }
    }
}

// A recording made by hand: the shipped one of `unit` with its header replaced or damaged.
struct RecordingCase {
    const char* what;
    const char* warning;
    std::function<void(std::vector<std::uint8_t>&)> damage;
};

TEST_F(BadImagesTest, WrongRecordingsPlayOnlyWhatTheirSlotHoldsAndTheNarrationGoesOn) {
    boot_to_language_menu();
    const std::string narration = text("mapa_es");
    const std::vector<unsigned> units = units_of(narration);
    const std::set<unsigned> spoken(units.begin(), units.end());
    const RecordingCase cases[] = {
        {"no data tag", "no \"data\" chunk inside the slot: it plays nothing",
         [](std::vector<std::uint8_t>& s) { std::memcpy(&s[36], "junk", 4); }},
        {"a length past the slot", "its data chunk of 4294967295 bytes runs past the end of the slot",
         [](std::vector<std::uint8_t>& s) { put32(s, 40, 0xFFFFFFFF); }},
        {"a slot full of noise", "not a RIFF/WAVE recording: the kiosk plays nothing",
         [](std::vector<std::uint8_t>& s) { s = noise(kBankSlot, 2); }},
        {"noise with a tag near the end", "the kiosk plays the bytes after the \"data\" at offset 32740",
         [](std::vector<std::uint8_t>& s) {
             s = noise(kBankSlot, 3);
             std::memcpy(&s[kBankSlot - 28], "data\xF0\xFF\xFF\x7F", 8);
         }},
        {"a data tag at an odd offset", "but the bytes \"data\" at offset 37: the kiosk plays what follows them",
         [](std::vector<std::uint8_t>& s) {
             s.insert(s.begin() + 36, 'x');  // the format chunk one byte longer: samples at an odd address
             put32(s, 16, 17);
             s.resize(kBankSlot);
         }},
    };
    // Slots the narration plays whose neighbours it never plays: reading a neighbour is reading
    // outside the slot.
    std::vector<unsigned> damaged;
    for (unsigned u : units)
        if (damaged.size() < std::size(cases) && u > 0 && !spoken.contains(u - 1) && !spoken.contains(u + 1) &&
            std::find(damaged.begin(), damaged.end(), u) == damaged.end())
            damaged.push_back(u);
    ASSERT_EQ(damaged.size(), std::size(cases)) << "the narration has too few units apart from its others";

    MemoryWatch watch(*board);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const unsigned u = damaged[i];
        const std::uint32_t slot = kBank + u * kBankSlot;
        std::vector<std::uint8_t> bytes(board->cpu.host_pointer(slot, kBankSlot),
                                        board->cpu.host_pointer(slot, kBankSlot) + kBankSlot);
        cases[i].damage(bytes);
        std::string file = "unit" + std::to_string(u) + ".wav";
        auto warnings = load_file(file, slot, bytes);
        if (cases[i].warning)
            EXPECT_TRUE(names(warnings, file, cases[i].warning, "slot " + std::to_string(u) + ": ")) << cases[i].what;
        else EXPECT_TRUE(warnings.empty()) << cases[i].what << ": " << (warnings.empty() ? "" : warnings.front());
        watch.forbid_reads(slot - kBankSlot, slot);
        watch.forbid_reads(slot + kBankSlot, slot + 2 * kBankSlot);
    }
    press(0x0);  // Spanish
    run_for(300 * emu::kTicksPerMs);
    heard.clear();
    press(0xC);  // picture 4, whose description holds the damaged units
    wait_until_quiet();
    expect_heard(units);  // each slot played as far as it holds samples, the rest of the text whole
    EXPECT_TRUE(watch.hits().empty()) << watch.describe();
    // And the kiosk goes on: back to the list, and the same picture once more.
    heard.clear();
    press(0xC);
    wait_until_quiet();
    expect_heard(units);
}

// The loader of the real emulator program warns on stderr, by file and problem, and the kiosk
// still boots, speaks its welcome and touches nothing it should not.
TEST(BadImagesOnTheCommandLine, TheEmulatorNamesTheFileAndTheProblem) {
    char pattern[] = "/tmp/bad-images-cli-XXXXXX";
    fs::path folder = mkdtemp(pattern);
    auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return (folder / name).string();
    };
    std::string picture = write("holiday.jpg", noise(30000, 4));
    std::string recording = write("mine.wav", noise(kBankSlot, 5));
    const std::string picture_slot = emu::hex_address(emu::kPictureSlots.slot(2)),
                      bank_slot = emu::hex_address(emu::kSyllableBank.slot(1));
    std::string command = image_dir() +
                          "/../bin/s3cev40-emu --headless --for 6 --serial file:/dev/null --rtc-state none"
                          " --rtc 2026-12-22T10:00:00 --stats " +
                          (folder / "stats.json").string() + " --load " + picture + "@" + picture_slot + " --load " +
                          recording + "@" + bank_slot + " 2>" + (folder / "stderr.txt").string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream err(folder / "stderr.txt");
    std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("holiday.jpg at " + picture_slot + ": not a BMP file"), std::string::npos) << text;
    EXPECT_NE(text.find("mine.wav at " + bank_slot + ": slot 1: not a RIFF/WAVE recording"), std::string::npos) << text;
    std::ifstream in(folder / "stats.json");
    nlohmann::json stats = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(stats.is_object());
    EXPECT_EQ(stats["unimplemented_accesses"], 0);
    EXPECT_GT(stats["iis"]["frames"].get<std::uint64_t>(), 15625u) << "the welcome was spoken";
    fs::remove_all(folder);
}

}  // namespace

// The image file and the files loaded beside it as a hostile user gives them: every fault is
// refused before anything is loaded, with a message naming the file.
#include "front/files/elf_file.hpp"
#include "board/board.hpp"
#include "front/app/memory_images.hpp"
#include "front/files/input_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace emu;
namespace fs = std::filesystem;

namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 2; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::uint32_t kCode = kFreeBetweenImages.base;
constexpr std::size_t kPh = 52, kText = 0x100, kShdr = 0x200, kSym = 0x300, kStr = 0x320;

// A linked ARM image as the toolchain writes one: two loadable segments (code, then data with
// a .bss tail), a section name table, a symbol table with one function. Tests break one field.
std::vector<std::uint8_t> good_elf() {
    std::vector<std::uint8_t> b(0x340, 0);
    std::memcpy(b.data(),
                "\x7f"
                "ELF\x01\x01\x01",
                7);
    put16(b, 16, 2);   // ET_EXEC
    put16(b, 18, 40);  // EM_ARM
    put32(b, 20, 1);
    put32(b, 24, kCode);  // entry
    put32(b, 28, kPh);
    put32(b, 32, kShdr);
    put16(b, 40, 52);
    put16(b, 42, 32);
    put16(b, 44, 2);
    put16(b, 46, 40);
    put16(b, 48, 4);
    put16(b, 50, 1);
    const std::uint32_t segments[2][6] = {{kText, kCode, 0x40, 0x40, 5, 1},
                                          {kText + 0x40, kCode + 0x1000, 0x10, 0x100, 6, 1}};
    for (int i = 0; i < 2; ++i) {
        const std::size_t p = kPh + 32u * i;
        put32(b, p, 1);  // PT_LOAD
        put32(b, p + 4, segments[i][0]);
        put32(b, p + 8, segments[i][1]);
        put32(b, p + 12, segments[i][1]);
        put32(b, p + 16, segments[i][2]);
        put32(b, p + 20, segments[i][3]);
        put32(b, p + 24, segments[i][4]);
    }
    // Section 1: names ("\0.shstrtab\0.symtab\0.strtab\0"), 2: .symtab linked to 3: .strtab.
    const char names[] = "\0.shstrtab\0.symtab\0.strtab";
    std::memcpy(b.data() + 0x2F0 - 0x40, names, sizeof names);
    auto section = [&](int i, std::uint32_t name, std::uint32_t type, std::uint32_t offset, std::uint32_t size,
                       std::uint32_t link, std::uint32_t entsize) {
        const std::size_t s = kShdr + 40u * i;
        put32(b, s, name);
        put32(b, s + 4, type);
        put32(b, s + 16, offset);
        put32(b, s + 20, size);
        put32(b, s + 24, link);
        put32(b, s + 36, entsize);
    };
    section(1, 1, 3, 0x2B0, sizeof names, 0, 0);
    section(2, 11, 2, kSym, 32, 3, 16);
    section(3, 19, 3, kStr, 6, 0, 0);
    std::memcpy(b.data() + kStr, "\0main", 6);
    put32(b, kSym + 16, 1);
    put32(b, kSym + 20, kCode);
    b[kSym + 28] = 0x12;  // STB_GLOBAL, STT_FUNC
    return b;
}

TEST(ElfFile, AWellFormedImageIsReadWhole) {
    const ElfImage image = parse_elf(good_elf(), "good.elf");
    ASSERT_EQ(image.segments().size(), 2u);
    EXPECT_EQ(image.segments()[1].memory_size, 0x100u);
    EXPECT_EQ(image.symbol("main"), kCode);
    EXPECT_EQ(image.entry(), kCode);
}

// An assembler source's labels and a library's functions carry no size: each reaches up to the
// next symbol of its section, a global one or a function's as a function of its own, a local one
// as the name of the code it starts; one inside a sized function names nothing of its own.
TEST(ElfFile, ACodeSymbolWithoutASizeReachesUpToTheNextSymbol) {
    const std::vector<ElfSection> sections = {
        {"", 0, 0, 0, 0, 0}, {".text", 1, 6, 0x1000, 0x100, 0}, {".data", 1, 3, 0x2000, 0x10, 0}};
    const std::vector<ElfSymbol> symbols = {
        {"_start", 0x1000, 0, false, false, true, 1},        {"vector_entry", 0x1010, 0, false, false, false, 1},
        {"sized", 0x1020, 0x20, true, true, true, 1},        {"loop", 0x1028, 0, false, false, false, 1},
        {"__aeabi_x", 0x1040, 0, false, true, true, 1},      {"tail", 0x1080, 0x10, true, true, true, 1},
        {"_code_end", 0x1100, 0, false, false, true, 1},     {"data_mark", 0x2000, 0, false, false, true, 2},
        {"absolute", 0x1090, 0, false, false, true, 0xFFF1},
    };
    const ElfImage image(0x1000, {{0x1000, std::vector<std::uint8_t>(0x100, 0), 0x100}}, sections, symbols);
    struct Case {
        std::uint32_t address;
        const char* function;  // nullptr: none
        const char* name;      // as traces give it
    };
    for (const Case& c : {Case{0x1000, "_start", "_start"}, Case{0x100C, "_start", "_start+0xc"},
                          Case{0x1014, nullptr, "vector_entry+0x4"}, Case{0x102C, "sized", "sized+0xc"},
                          Case{0x1044, "__aeabi_x", "__aeabi_x+0x4"}, Case{0x107C, "__aeabi_x", "__aeabi_x+0x3c"},
                          Case{0x1084, "tail", "tail+0x4"}, Case{0x1094, nullptr, "0x00001094"}}) {
        SCOPED_TRACE(c.name);
        const ElfFunction* f = image.function_at(c.address);
        EXPECT_EQ(f ? f->name : "(none)", c.function ? c.function : "(none)");
        EXPECT_EQ(image.describe(c.address), c.name);
    }
    EXPECT_EQ(image.code_label_at(0x1014)->address, 0x1010u);
    EXPECT_EQ(image.code_label_at(0x1028), nullptr) << "a label inside a sized function";
    EXPECT_EQ(image.code_label_at(0x2000), nullptr) << "a label in data";
}

TEST(ElfFile, EveryMalformedFieldIsRefusedNamingTheFile) {
    struct Case {
        const char* fault;
        std::function<void(std::vector<std::uint8_t>&)> breaks;
        const char* said;
    };
    const Case cases[] = {
        {"memory size under file size", [](auto& b) { put32(b, kPh + 20, 0x10); }, "bytes of the file in 16 bytes"},
        {"65535 program headers of 0 bytes",
         [](auto& b) {
             put16(b, 42, 0);
             put16(b, 44, 65535);
         },
         "0 bytes each"},
        {"a program header table past the end", [](auto& b) { put16(b, 44, 4000); },
         "program header table lies outside"},
        {"segment bytes past the end",
         [](auto& b) {
             put32(b, kPh + 16, 0x4000);
             put32(b, kPh + 20, 0x4000);
         },
         "segment 0 (at 0x"},
        {"entry 0", [](auto& b) { put32(b, 24, 0); }, "entry point 0x0 is not in the code"},
        {"odd (Thumb) entry", [](auto& b) { put32(b, 24, kCode + 1); }, "not a 4-aligned ARM"},
        {"entry in the data segment", [](auto& b) { put32(b, 24, kCode + 0x1000); }, "not in the code"},
        {"entry in the .bss tail",
         [](auto& b) {
             put32(b, kPh + 32 + 24, 7);
             put32(b, 24, kCode + 0x1080);
         },
         "not in the code"},
        {"overlapping segments", [](auto& b) { put32(b, kPh + 32 + 12, kCode + 0x20); }, "overlap"},
        {"no PT_LOAD",
         [](auto& b) {
             put32(b, kPh, 6);
             put32(b, kPh + 32, 6);
         },
         "no loadable segment"},
        {"no program headers", [](auto& b) { put16(b, 44, 0); }, "no program headers"},
        {"a segment past 4 GB", [](auto& b) { put32(b, kPh + 32 + 12, 0xFFFFFFF0); }, "past the 4 GB"},
        {"an object file", [](auto& b) { put16(b, 16, 1); }, "not an executable"},
        {"big-endian", [](auto& b) { b[5] = 2; }, "little-endian ARM"},
        {"section headers past the end", [](auto& b) { put32(b, 32, 0x330); }, "section header table lies outside"},
        {"section headers of 0 bytes", [](auto& b) { put16(b, 46, 0); }, "0 bytes each"},
        {"a name table index past the sections", [](auto& b) { put16(b, 50, 9); }, "section 9 of 4"},
        {"a symbol table past the end", [](auto& b) { put32(b, kShdr + 80 + 20, 0x1000); },
         "symbol table lies outside"},
        {"a symbol's name past its table", [](auto& b) { put32(b, kSym + 16, 600); }, "outside its string table"},
        {"a string table past the end", [](auto& b) { put32(b, kShdr + 120 + 16, 0xFFFFFFF0); }, "names lies outside"},
        {"a symbol table linked nowhere", [](auto& b) { put32(b, kShdr + 80 + 24, 40); }, "section 40 of 4"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good_elf();
        c.breaks(b);
        try {
            parse_elf(b, "bad.elf");
            ADD_FAILURE() << c.fault << ": accepted";
        } catch (const std::runtime_error& e) {
            const std::string said = e.what();
            EXPECT_EQ(said.rfind("bad.elf: ", 0), 0u) << c.fault << ": " << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << c.fault << ": " << said;
        }
    }
    const std::vector<std::uint8_t> whole = good_elf();
    for (std::size_t size : {0, 4, 51, 0x60, 0x2A0})
        EXPECT_THROW(parse_elf(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size), "cut.elf"),
                     std::runtime_error)
            << size << " bytes";
}

ElfImage image_at(std::uint32_t address, std::uint32_t memory_size) {
    return ElfImage(address, {{address, std::vector<std::uint8_t>(4, 0), memory_size}}, {}, {});
}

TEST(Loader, RefusesWhatLiesOutsideTheLoadablePartOfSdramOrOverlapsWhatIsLoaded) {
    const std::pair<ElfImage, const char*> images[] = {
        {image_at(kVectorSlots.base - 0x10, 0x20), "over the RAM vector slots"},
        {image_at(kHaltAddress, 4), "over the RAM vector slots"},
        {image_at(kSdram.base - 0x100, 0x200), "outside SDRAM"},
        {image_at(kSdram.end() - 4, 8), "outside SDRAM"},
    };
    for (const auto& [image, said] : images) {
        Board board;
        try {
            board.load(image);
            ADD_FAILURE() << said << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
        }
    }
    Board board;
    board.load(image_at(kCode, 0x100));
    board.load_memory(kCode + 0x100, std::vector<std::uint8_t>(0x100, 1), "a.bin");
    const std::pair<std::uint32_t, const char*> loads[] = {
        {kCode + 0xFC, "overlap the image's section"}, {kCode + 0x1FF, "overlap a.bin at"},
        {kCode - 0x40, "overlap the image's section"}, {kVectorSlots.base - 0x80, "RAM vector slots"},
        {kSdram.end() - 0x10, "do not fit in SDRAM"},
    };
    for (const auto& [address, said] : loads) {
        try {
            board.load_memory(address, std::vector<std::uint8_t>(0x100, 2), "b.bin");
            ADD_FAILURE() << hex_address(address) << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("b.bin: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
        }
    }
    board.load_memory(kCode + 0x200, std::vector<std::uint8_t>(0x100, 3), "c.bin");  // just after a.bin
    // A manifest's file may be taken the place of by a user's, not by another of the manifest.
    board.load_memory(kCode + 0x400, std::vector<std::uint8_t>(0x100, 4), "picture.bmp", true);
    EXPECT_THROW(board.load_memory(kCode + 0x480, std::vector<std::uint8_t>(0x100, 5), "other.bmp", true),
                 std::runtime_error);
    board.load_memory(kCode + 0x400, std::vector<std::uint8_t>(0x80, 6), "mine.bmp");
    EXPECT_EQ(*board.cpu.host_pointer(kCode + 0x400, 1), 6);
}

class InputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("input-files-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(InputFiles, AFolderAFifoADeviceOrAFileTooLargeIsRefusedBeforeReading) {
    const fs::path fifo = dir_ / "fifo", sparse = dir_ / "sparse.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    { std::ofstream(sparse, std::ios::binary).put('x'); }
    fs::resize_file(sparse, 20ull << 30);  // 20 GB of holes: nothing is read of it
    const std::pair<fs::path, const char*> refused[] = {
        {dir_, "is a folder"},
        {fifo, "is a pipe"},
        {"/dev/zero", "is a device"},
        {sparse, "is 21474836480 bytes, too large for the image"},
        {dir_ / "missing.elf", "cannot open the image"},
    };
    for (const auto& [path, said] : refused) {
        try {
            read_elf(path.string());
            ADD_FAILURE() << path << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(path.string() + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
        }
    }
    Board board;
    EXPECT_THROW(load_memory_image(board, {kCode, sparse}), std::runtime_error);
    EXPECT_THROW(load_memory_image(board, {kCode, "/dev/zero"}), std::runtime_error);
    EXPECT_THROW(read_manifest(dir_), std::runtime_error);
    EXPECT_THROW(read_manifest(fifo), std::runtime_error);
}

}  // namespace

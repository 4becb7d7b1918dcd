// The link of the board image: where main and the sections are, and the layout symbols.
#include "front/files/elf_file.hpp"
#include "harness/board_fixture.hpp"

#include <algorithm>

using namespace boardtest;

namespace {

// Parses the linked kiosk.elf on the host, with no board started, and checks where the linker put
// things. The first test wants the entry point, main and _code_start at one address, and the
// allocated sections rising without overlap to an end below the picture slots. The second checks
// the sums that tie the layout symbols to each other and to the size of .lcdbuffer.
TEST(ImageLayout, MainLeadsAndSectionsFollowInOrder) {
    emu::ElfImage image = emu::read_elf(image_dir() + "/kiosk.elf");
    EXPECT_EQ(image.entry(), 0x0C100000u);
    EXPECT_EQ(image.symbol("main"), 0x0C100000u);
    EXPECT_EQ(image.symbol("_code_start"), 0x0C100000u);

    std::vector<std::string> order;
    std::uint32_t previous_end = 0;
    for (const emu::ElfSection& s : image.sections()) {
        // Bit 2 is ELF's SHF_ALLOC. Sections without it, such as symbol tables, take no room on
        // the target, and their addresses would upset the rising order checked below.
        if (!(s.flags & 2) || s.size == 0) continue;  // allocated sections only
        order.push_back(s.name);
        EXPECT_GE(s.address, previous_end) << s.name << " overlaps the section before it";
        previous_end = s.address + s.size;
    }
    const std::vector<std::string> expected{".text", ".rodata", ".data", ".lcdbuffer", ".bss"};
    // Only the names in `expected` are kept, so an extra section cannot fail the order check, and
    // an absent one does not either.
    std::vector<std::string> present;
    for (const std::string& name : order)
        if (std::find(expected.begin(), expected.end(), name) != expected.end()) present.push_back(name);
    // Two names compare by their positions in `expected`; the filter above guarantees that both
    // are found.
    EXPECT_TRUE(std::is_sorted(present.begin(), present.end(), [&](const std::string& a, const std::string& b) {
        return std::find(expected.begin(), expected.end(), a) < std::find(expected.begin(), expected.end(), b);
    })) << "sections out of order";
    EXPECT_EQ(order.front(), ".text");
    EXPECT_EQ(std::count(order.begin(), order.end(), ".init_array"), 0) << "no global constructors";
    EXPECT_LE(previous_end, emu::kPictureSlots.base) << "the image must end below the first wallpaper";
}

TEST(ImageLayout, LayoutSymbolsDescribeTheImage) {
    emu::ElfImage image = emu::read_elf(image_dir() + "/kiosk.elf");
    // A symbol that is not in the image reads as 0xFFFFFFFF, so the lookup needs no separate
    // check.
    auto sym = [&](const char* name) { return image.symbol(name).value_or(0xFFFFFFFF); };
    std::uint32_t lcd = 0;
    for (const emu::ElfSection& s : image.sections())
        if (s.name == ".lcdbuffer") lcd = s.size;
    EXPECT_EQ(sym("_code_size"), sym("_code_end") - sym("_code_start"));
    EXPECT_EQ(sym("_data_start"), sym("_code_end"));
    // The span from _data_start to _data_end includes .lcdbuffer, so its size is taken off.
    EXPECT_EQ(sym("_data_size"), sym("_data_end") - sym("_data_start") - lcd) << "the frame buffer is not counted";
    EXPECT_EQ(sym("_total_size"), sym("_code_size") + sym("_data_size"));
    EXPECT_EQ(sym("_image_end"), sym("_data_end"));
    EXPECT_EQ(sym("end"), sym("_data_end"));
}

}  // namespace

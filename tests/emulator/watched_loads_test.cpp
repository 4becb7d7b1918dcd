// The processor's loads from a watched range are heard of where the engine fills its record of
// the pages in use: the first load from each page, not the loads after it from the same page,
// never a store; and the values loaded are memory's, as unwatched. What the unit recorder
// relies on.
#include "board/board.hpp"
#include "board/host_call.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace emu {
namespace {

constexpr std::uint32_t kCode = kFreeBetweenImages.base, kWatched = kSyllableBank.base;

TEST(WatchedLoads, TheFirstLoadFromEachPageIsHeardOfAndNothingElse) {
    const std::uint32_t code[] = {
        0xE5910000,  // ldr  r0, [r1]          the page at +0: heard of
        0xE5912004,  // ldr  r2, [r1, #4]      the same page
        0xE5812800,  // str  r2, [r1, #0x800]  a store: never
        0xE5D13401,  // ldrb r3, [r1, #0x401]  the page at +0x400: heard of
        0xE1D1C4B4,  // ldrh r12, [r1, #0x44]  the first page again
        0xE0800003,  // add  r0, r0, r3
        0xE080000C,  // add  r0, r0, r12
        0xE12FFF1E,  // bx   lr
    };
    Board board;
    std::vector<std::uint8_t> bytes(sizeof code);
    std::memcpy(bytes.data(), code, sizeof code);
    board.load(ElfImage(kCode, {{kCode, bytes, static_cast<std::uint32_t>(bytes.size())}}, {}, {}));
    std::uint8_t* memory = board.cpu.host_pointer(kWatched, 0x1000);
    memory[0] = 5;
    memory[4] = 3;
    memory[0x401] = 7;
    memory[0x44] = 9;
    std::vector<std::uint32_t> heard;
    board.cpu.watch_first_loads({kWatched, 0x1000}, [&](std::uint32_t address) { heard.push_back(address); });
    begin_host_call(board, kCode, {0, kWatched});
    EXPECT_EQ(finish_host_call(board, kTicksPerSecond), 5u + 7u + 9u);
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{kWatched, kWatched + 0x401}));
    EXPECT_EQ(memory[0x800], 3u) << "the store reached memory";

    board.cpu.watch_first_loads({}, {});
    EXPECT_THROW(board.cpu.watch_first_loads({kWatched + 1, 0x1000}, [](std::uint32_t) {}), std::logic_error)
        << "not whole pages";
    heard.clear();
    begin_host_call(board, kCode, {0, kWatched});
    EXPECT_EQ(finish_host_call(board, kTicksPerSecond), 5u + 7u + 9u);
    EXPECT_TRUE(heard.empty()) << "no longer watched";
}

}  // namespace
}  // namespace emu

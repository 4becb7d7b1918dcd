// Software delays counted instead of run: a loop whose only effect is counting is accounted in
// closed form, and everything the firmware or a debugger can see at any instant (the registers,
// the flags, the counter in memory, the instructions and the virtual time) is what running it
// pass by pass gives. Loops that do more are run.
#include "board/board.hpp"
#include "board/host_call.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace emu {
namespace {

struct LoopCase {
    const char* what;
    std::vector<std::uint32_t> code;
    std::uint32_t argument;
    bool counted;  // whether it is accounted without running
    std::uint32_t second = 0;
};

const LoopCase kLoops[] = {
    {"a volatile counter in memory, as sw_delay_ms keeps it",
     {0xE24DD008,   // sub  sp, sp, #8
      0xE58D0004,   // str  r0, [sp, #4]
      0xE59D3004,   // ldr  r3, [sp, #4]
      0xE3530000,   // cmp  r3, #0
      0x0A000005,   // beq  done
      0xE59D3004,   // loop: ldr r3, [sp, #4]
      0xE2433001,   // sub  r3, r3, #1
      0xE58D3004,   // str  r3, [sp, #4]
      0xE59D3004,   // ldr  r3, [sp, #4]
      0xE3530000,   // cmp  r3, #0
      0x1AFFFFF9,   // bne  loop
      0xE28DD008,   // done: add sp, sp, #8
      0xE12FFF1E},  // bx   lr
     700'000,
     true},
    {"a counter in a register", {0xE2500001, 0x1AFFFFFD, 0xE12FFF1E}, 900'001, true},  // subs r0, #1; bne; bx lr
    {"a count by three", {0xE2500003, 0x1AFFFFFD, 0xE12FFF1E}, 3 * 300'007, true},     // subs r0, #3
    {"a count up to a limit, with a register that follows it",
     {0xE3A01000,  // mov  r1, #0
      0xE2811001,  // loop: add r1, r1, #1
      0xE2812005,  // add  r2, r1, #5
      0xE1510000,  // cmp  r1, r0
      0x1AFFFFFB,  // bne  loop
      0xE12FFF1E},
     650'003,
     true},
    {"a count through zero, where the carry changes",
     {0xE2800001,  // loop: add r0, r0, #1
      0xE1500001,  // cmp  r0, r1
      0x1AFFFFFC,  // bne  loop
      0xE12FFF1E},
     static_cast<std::uint32_t>(-300'000),
     true,
     300'000},
    {"a count by two: not solved, so run", {0xE2500002, 0x1AFFFFFD, 0xE12FFF1E}, 2 * 300'000, false},
    {"a sum: more than counting, so run",
     {0xE3A01000,  // mov  r1, #0
      0xE3A02000,  // mov  r2, #0
      0xE0811002,  // loop: add r1, r1, r2
      0xE2822001,  // add  r2, r2, #1
      0xE1520000,  // cmp  r2, r0
      0x1AFFFFFB,  // bne  loop
      0xE1A00001,  // mov  r0, r1
      0xE12FFF1E},
     400'000,
     false},
    {"a fill: stores through a moving pointer, so run",
     {0xE2811004,  // loop: add r1, r1, #4
      0xE5812000,  // str  r2, [r1]
      0xE2500001,  // subs r0, r0, #1
      0x1AFFFFFB,  // bne  loop
      0xE12FFF1E},
     50'000,
     false,
     kFreeBetweenImages.base + 0x100},
};

// What can be seen of the processor between two slices.
struct Seen {
    std::uint64_t instructions;
    Time now;
    std::uint32_t r[5], cpsr, counter;
    bool operator==(const Seen&) const = default;
};

// The loop run in slices of 2 ms of virtual time (some thousands of instructions), each one
// ending inside it, until it returns.
std::vector<Seen> run(const LoopCase& c, bool idle_skip, std::uint64_t& skipped, bool& returned) {
    BoardOptions options;
    options.idle_skip = idle_skip;
    Board board(options);
    const std::uint32_t at = kFreeBetweenImages.base;
    std::vector<std::uint8_t> bytes(c.code.size() * 4);
    std::memcpy(bytes.data(), c.code.data(), bytes.size());
    board.load(ElfImage(at, {{at, bytes, static_cast<std::uint32_t>(bytes.size())}}, {}, {}));
    begin_host_call(board, at, {c.argument, c.second});
    std::vector<Seen> seen;
    for (int slice = 0; slice < 4000; ++slice) {
        const Board::Outcome outcome = board.run_for(2 * kTicksPerMs);
        Seen s{board.cpu.instructions(), board.now(), {}, board.cpu.cpsr(), 0};
        for (unsigned i = 0; i < 5; ++i) s.r[i] = board.cpu.reg(static_cast<Reg>(i));
        std::memcpy(&s.counter, board.cpu.host_pointer(BootStacks::kSvc - 4, 4), 4);
        seen.push_back(s);
        returned = outcome == Board::Outcome::Halted;
        if (returned) break;
    }
    skipped = board.cpu.skipped_instructions();
    return seen;
}

TEST(CountingLoops, CountedAsIfRunAtEveryInstant) {
    static_assert(kFreeBetweenImages.size > 0x100 + 4 * 50'000 + 4, "the fill stays in free memory");
    for (const LoopCase& c : kLoops) {
        SCOPED_TRACE(c.what);
        std::uint64_t skipped = 0, none = 0;
        bool returned = false;
        const std::vector<Seen> counted = run(c, true, skipped, returned);
        const std::vector<Seen> ran = run(c, false, none, returned);
        EXPECT_TRUE(returned);
        ASSERT_EQ(counted.size(), ran.size());
        for (std::size_t i = 0; i < ran.size(); ++i) EXPECT_EQ(counted[i], ran[i]) << "after slice " << i;
        EXPECT_EQ(none, 0u);
        if (c.counted) EXPECT_GT(skipped, counted.back().instructions * 9 / 10);
        else EXPECT_EQ(skipped, 0u);
        EXPECT_GT(ran.size(), 3u) << "the loop spans several slices";
    }
}

}  // namespace
}  // namespace emu

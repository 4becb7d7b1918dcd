// The processor's translations: single steps are exact wherever the next instruction lies,
// and neither stepping nor hooks added once the processor has run make the engine's code
// buffer resident (in Unicorn 2.0.1 a flush of every translation writes all of its 1 GiB).
#include "board/board.hpp"
#include "board/host_call.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace emu {
namespace {

std::uint64_t resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6));
    return 0;
}

TEST(CpuTranslations, StepsAreExactAndNoFlushMakesTheCodeBufferResident) {
    const std::uint32_t at = kFreeBetweenImages.base;
    const std::uint32_t code[] = {
        0xE3A00000,  // +0x00 mov r0, #0
        0xE2800001,  // +0x04 add r0, r0, #1      loop:
        0xE3500C01,  // +0x08 cmp r0, #256
        0x1AFFFFFC,  // +0x0C bne loop            a block of its own each time round
        0xE12FFF1E,  // +0x10 bx  lr
    };
    Board board;
    std::vector<std::uint8_t> bytes(sizeof code);
    std::memcpy(bytes.data(), code, sizeof code);
    board.load(ElfImage(at, {{at, bytes, static_cast<std::uint32_t>(bytes.size())}}, {}, {}));
    begin_host_call(board, at, {});
    ASSERT_TRUE(finish_host_call(board, kTicksPerSecond));  // translated once, run normally
    const std::uint64_t before = resident_kib();

    begin_host_call(board, at, {});
    struct Step {
        std::uint32_t pc, r0;
    };
    const Step expected[] = {{at + 0x04, 0}, {at + 0x08, 1}, {at + 0x0C, 1}, {at + 0x04, 1}, {at + 0x08, 2}};
    for (const Step& e : expected) {
        const std::uint64_t instructions = board.cpu.instructions();
        board.cpu.step();
        EXPECT_EQ(board.cpu.pc(), e.pc);
        EXPECT_EQ(board.cpu.reg(Reg::R0), e.r0) << "at " << hex_address(e.pc);
        EXPECT_EQ(board.cpu.instructions(), instructions + 1) << "one instruction counted, at " << hex_address(e.pc);
    }
    ASSERT_TRUE(finish_host_call(board, kTicksPerSecond)) << "a normal run after the steps";
    EXPECT_EQ(board.cpu.reg(Reg::R0), 256u);

    // Hooks added once the processor has run drop the translations without the engine's flush.
    board.cpu.add_watchpoint({kFreeBetweenImages.base + 0x1000, 4, true, true});
    board.cpu.watch_first_loads({kSyllableBank.base, kSyllableBank.end() - kSyllableBank.base}, [](std::uint32_t) {});
    begin_host_call(board, at, {});
    ASSERT_TRUE(finish_host_call(board, kTicksPerSecond));
    EXPECT_LT(resident_kib(), before + 256 * 1024) << "the engine's 1 GiB code buffer became resident";
}

}  // namespace
}  // namespace emu

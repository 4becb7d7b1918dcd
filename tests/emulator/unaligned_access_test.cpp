// Misaligned loads and stores give the ARM7TDMI's results, each is reported as the board reports
// any misaligned access, and a block with one in it is counted as it would be without: small
// ARM and Thumb programs run as host calls on the emulated board, over the bytes 11 22 33 ... CC.
#include "board/board.hpp"
#include "board/host_call.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace emu {
namespace {

constexpr std::uint32_t kCode = kFreeBetweenImages.base, kData = kCode + 0x1000;
constexpr std::uint32_t kBxLr = 0xE12FFF1E;
// add r12, pc, #1; bx r12: on into the Thumb halfwords that follow.
constexpr std::uint32_t kToThumb[] = {0xE28FC001, 0xE12FFF1C};
constexpr std::uint16_t kThumbBxLr = 0x4770;

struct GuestRun {
    std::uint32_t r0, r1, r2, r3;
    std::array<std::uint32_t, 4> words;  // the data afterwards
    std::uint64_t misaligned;
    std::vector<std::string> reports;
    std::uint64_t instructions;
};

// Runs `code` with r1 = the data + `offset`, r2 = 0xAABBCCDD, r3 = 0x01020304.
GuestRun run(const std::vector<std::uint32_t>& code, std::uint32_t offset, bool alignment_check = true) {
    BoardOptions options;
    options.alignment_check = alignment_check;
    Board board(options);
    GuestRun r{};
    board.diagnostics.sink = [&](const std::string& line) { r.reports.push_back(line); };
    std::vector<std::uint8_t> bytes(code.size() * 4);
    std::memcpy(bytes.data(), code.data(), bytes.size());
    board.load(ElfImage(kCode, {{kCode, bytes, static_cast<std::uint32_t>(bytes.size())}}, {}, {}));
    const std::uint8_t data[16] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
    std::memcpy(board.cpu.host_pointer(kData, 16), data, 16);
    begin_host_call(board, kCode, {0, kData + offset, 0xAABBCCDD, 0x01020304});
    const auto result = finish_host_call(board, kTicksPerSecond);
    EXPECT_TRUE(result) << "the program did not return: " << board.cpu.bus_error();
    r.r0 = result.value_or(0);
    r.r1 = board.cpu.reg(Reg::R1);
    r.r2 = board.cpu.reg(Reg::R2);
    r.r3 = board.cpu.reg(Reg::R3);
    std::memcpy(r.words.data(), board.cpu.host_pointer(kData, 16), 16);
    r.misaligned = board.diagnostics.misaligned_count();
    r.instructions = board.cpu.instructions();
    return r;
}

std::vector<std::uint32_t> arm(std::initializer_list<std::uint32_t> insns) {
    std::vector<std::uint32_t> code(insns);
    code.push_back(kBxLr);
    return code;
}

std::vector<std::uint32_t> thumb(std::initializer_list<std::uint16_t> insns) {
    std::vector<std::uint16_t> halves(insns);
    halves.push_back(kThumbBxLr);
    if (halves.size() % 2) halves.push_back(0x46C0);  // nop (mov r8, r8)
    std::vector<std::uint32_t> code(std::begin(kToThumb), std::end(kToThumb));
    for (std::size_t i = 0; i < halves.size(); i += 2) code.push_back(halves[i] | std::uint32_t{halves[i + 1]} << 16);
    return code;
}

constexpr std::uint32_t kWord0 = 0x44332211, kWord1 = 0x88776655, kWord2 = 0xCCBBAA99;

TEST(UnalignedAccess, LoadsRotateTheAlignedWordOrHalfWord) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> code;
        std::uint32_t offset, r0;
        std::uint64_t misaligned;
    };
    const Case cases[] = {
        {"ldr r0, [r1] at +1", arm({0xE5910000}), 1, 0x11443322, 1},
        {"ldr r0, [r1] at +2", arm({0xE5910000}), 2, 0x22114433, 1},
        {"ldr r0, [r1] at +3", arm({0xE5910000}), 3, 0x33221144, 1},
        {"ldr r0, [r1, #4] at +1", arm({0xE5910004}), 1, 0x55887766, 1},
        {"ldr r0, [r1] aligned", arm({0xE5910000}), 4, kWord1, 0},
        {"ldrh r0, [r1] at +1", arm({0xE1D100B0}), 1, 0x11000022, 1},
        {"ldrh r0, [r1] at +2 (half-word aligned)", arm({0xE1D100B0}), 2, 0x4433, 0},
        {"ldrsh r0, [r1] at +1: the byte there, sign-extended", arm({0xE1D100F0}), 1, 0x22, 1},
        {"ldrsh r0, [r1] at +9", arm({0xE1D100F0}), 9, 0xFFFFFFAA, 1},
        {"ldrsb r0, [r1] at +9", arm({0xE1D100D0}), 9, 0xFFFFFFAA, 0},
        {"swp r0, r2, [r1] at +1", arm({0xE1010092}), 1, 0x11443322, 2},
        {"Thumb ldr r0, [r1] at +1", thumb({0x6808}), 1, 0x11443322, 1},
        {"Thumb ldr r0, [r1, r3] at +1, r3 = 4", thumb({0x2304, 0x58C8}), 1, 0x55887766, 1},
        {"Thumb ldrh r0, [r1] at +1", thumb({0x8808}), 1, 0x11000022, 1},
        {"Thumb ldsh r0, [r1, r3] at +1, r3 = 8", thumb({0x2308, 0x5EC8}), 1, 0xFFFFFFAA, 1},
    };
    for (const Case& c : cases) {
        const GuestRun r = run(c.code, c.offset);
        EXPECT_EQ(r.r0, c.r0) << c.what << ": 0x" << std::hex << r.r0;
        EXPECT_EQ(r.misaligned, c.misaligned) << c.what;
    }
}

TEST(UnalignedAccess, StoresGoToTheAlignedWordOrHalfWordAndLeaveTheNextAlone) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> code;
        std::uint32_t offset;
        std::array<std::uint32_t, 3> words;
    };
    const Case cases[] = {
        {"str r2, [r1] at +1", arm({0xE5812000}), 1, {0xAABBCCDD, kWord1, kWord2}},
        {"str r2, [r1] at +7", arm({0xE5812000}), 7, {kWord0, 0xAABBCCDD, kWord2}},
        {"strh r2, [r1] at +1", arm({0xE1C120B0}), 1, {0x4433CCDD, kWord1, kWord2}},
        {"strh r2, [r1] at +3", arm({0xE1C120B0}), 3, {0xCCDD2211, kWord1, kWord2}},
        {"swp r0, r2, [r1] at +5", arm({0xE1010092}), 5, {kWord0, 0xAABBCCDD, kWord2}},
        {"Thumb str r2, [r1] at +1", thumb({0x600A}), 1, {0xAABBCCDD, kWord1, kWord2}},
        {"Thumb strh r2, [r1] at +5", thumb({0x800A}), 5, {kWord0, 0x8877CCDD, kWord2}},
    };
    for (const Case& c : cases) {
        const GuestRun r = run(c.code, c.offset);
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(r.words[i], c.words[i]) << c.what << ", word " << i << ": 0x" << std::hex << r.words[i];
        EXPECT_GE(r.misaligned, 1u) << c.what;
    }
}

// LDM and STM use the aligned words; the written-back base keeps its low bits, and so does the
// base of a post-indexed load.
TEST(UnalignedAccess, MultipleTransfersAndWritebackKeepTheBasesLowBits) {
    GuestRun r = run(arm({0xE8B1000C, 0xE1A00002}), 1);  // ldmia r1!, {r2, r3}; mov r0, r2
    EXPECT_EQ(r.r0, kWord0);
    EXPECT_EQ(r.r3, kWord1);
    EXPECT_EQ(r.r1, kData + 9);
    EXPECT_EQ(r.misaligned, 2u) << "each word of the transfer is reported";

    r = run(arm({0xE8A1000C}), 5);  // stmia r1!, {r2, r3}
    EXPECT_EQ(r.words[1], 0xAABBCCDDu);
    EXPECT_EQ(r.words[2], 0x01020304u);
    EXPECT_EQ(r.words[0], kWord0);
    EXPECT_EQ(r.r1, kData + 13);

    r = run(arm({0xE4910004}), 1);  // ldr r0, [r1], #4
    EXPECT_EQ(r.r0, 0x11443322u);
    EXPECT_EQ(r.r1, kData + 5);

    r = run(thumb({0xC90C, 0x1C10}), 1);  // Thumb ldmia r1!, {r2, r3}; mov r0, r2 (add r0, r2, #0)
    EXPECT_EQ(r.r0, kWord0);
    EXPECT_EQ(r.r3, kWord1);
    EXPECT_EQ(r.r1, kData + 9);
}

// The same results with the check off, only not reported; and a block with a misaligned access
// in its middle is counted instruction for instruction as the same block aligned.
TEST(UnalignedAccess, TheCheckOnlyReportsAndTheCountStaysExact) {
    const auto code =
        arm({0xE3A03000, 0xE5910000, 0xE2833001, 0xE2833001, 0xE0800003});  // mov r3,#0; ldr; add; add; add r0,r0,r3
    const GuestRun checked = run(code, 1), quiet = run(code, 1, false), aligned = run(code, 4);
    EXPECT_EQ(checked.r0, 0x11443322u + 2);
    EXPECT_EQ(quiet.r0, checked.r0);
    EXPECT_EQ(checked.misaligned, 1u);
    ASSERT_EQ(checked.reports.size(), 1u);
    EXPECT_NE(checked.reports[0].find("misaligned 32-bit read at " + hex_address(kData + 1)), std::string::npos)
        << checked.reports[0];
    EXPECT_NE(checked.reports[0].find(hex_address(kCode + 4)), std::string::npos)
        << "names the instruction: " << checked.reports[0];
    EXPECT_EQ(quiet.misaligned, 0u);
    EXPECT_TRUE(quiet.reports.empty());
    EXPECT_EQ(checked.instructions, aligned.instructions);
    EXPECT_EQ(quiet.instructions, aligned.instructions);
}

// The block's time is counted where it begins, and the part of it for the instructions after a
// misaligned access, which run in a block of their own, is held back from the blocks that run
// them. A snapshot taken in between (the run's end fell inside the block) carries what is held
// back: the run resumed from it on a fresh board ends as the uninterrupted run does.
TEST(UnalignedAccess, ASnapshotInsideTheBlockOfAMisalignedAccessResumesAsTheUninterruptedRun) {
    constexpr std::uint32_t kLoad = 0xE5910000, kAdd = 0xE2833001;  // ldr r0, [r1]; add r3, r3, #1
    struct Case {
        const char* what;
        std::vector<std::uint32_t> code;
    };
    const Case cases[] = {
        {"the access first in its block", arm({kLoad, kAdd, kAdd, kAdd, kAdd, kAdd, kAdd, kAdd, kAdd})},
        {"the access in the middle", arm({kAdd, kAdd, kAdd, kLoad, kAdd, kAdd, kAdd, kAdd, kAdd})},
    };
    for (const Case& c : cases) {
        // The run to its end, with a snapshot taken one instruction's time into the block and
        // loaded into a fresh board first where `snapshot` says so.
        const auto run_to_end = [&](bool snapshot) {
            auto board = std::make_unique<Board>();
            std::vector<std::uint8_t> bytes(c.code.size() * 4);
            std::memcpy(bytes.data(), c.code.data(), bytes.size());
            board->load(ElfImage(kCode, {{kCode, bytes, static_cast<std::uint32_t>(bytes.size())}}, {}, {}));
            const std::uint8_t data[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
            std::memcpy(board->cpu.host_pointer(kData, 8), data, 8);
            begin_host_call(*board, kCode, {0, kData + 1, 0, 0});
            if (snapshot) {
                const Time instruction = board->cpu.cpi() * ticks_per_cycle(board->cpu.clock_hz());
                EXPECT_EQ(board->run_until(board->now() + instruction), Board::Outcome::TimeReached) << c.what;
                StateArchive saved;
                board->state(saved);
                board = std::make_unique<Board>();
                StateArchive loading(saved.bytes());
                board->state(loading);
                loading.expect_end();
            }
            EXPECT_TRUE(finish_host_call(*board, kTicksPerSecond)) << c.what;
            StateArchive end;
            board->state(end);
            return std::make_pair(board->now(), end.bytes());
        };
        const auto [uninterrupted_end, uninterrupted_state] = run_to_end(false);
        const auto [resumed_end, resumed_state] = run_to_end(true);
        EXPECT_EQ(resumed_end, uninterrupted_end) << c.what << ": the virtual time at the end";
        EXPECT_TRUE(resumed_state == uninterrupted_state) << c.what << ": the boards' states at the end";
    }
}

}  // namespace
}  // namespace emu

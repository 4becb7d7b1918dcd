// The memory controller on the board started from reset: SDRAM answers only once the
// controller has it set up as the board's part needs, the external banks only at the width of
// their parts; each setting that does not fit is named, and the processor learns of it at its
// next access.
#include "register_access.hpp"

#include "board/board.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace emu;
using modeltest::set;

namespace {

using Writes = std::vector<std::pair<const char*, std::uint32_t>>;

// What the boot program writes (boot_memory.h), the clock first, in its order.
const Writes kBootProgram = {
    {"PLLCON", BOOT_PLLCON},     {"BWSCON", BOOT_BWSCON},   {"BANKCON1", BOOT_BANKCON1}, {"BANKCON3", BOOT_BANKCON3},
    {"BANKCON6", BOOT_BANKCON6}, {"REFRESH", BOOT_REFRESH}, {"BANKSIZE", BOOT_BANKSIZE}, {"MRSRB6", BOOT_MRSRB6},
};

void write_all(Board& board, const Writes& writes) {
    for (const auto& [name, value] : writes) {
        Device& device = std::string(name) == "PLLCON" ? static_cast<Device&>(board.clock) : board.memory_controller;
        set(device, name, value);
    }
}

struct Quiet {
    Board board{BoardOptions{.start = Start::Reset}};
    Quiet() {
        board.diagnostics.sink = [](const std::string&) {};
    }
};

TEST(MemoryController, SdramAnswersOnlyWithEverySettingTheBoardsPartNeeds) {
    struct Case {
        const char* what;
        Writes after_the_boot_program;  // then these
        const char* refusal;            // a part of the reason, or "" for none
    };
    const Case cases[] = {
        {"the boot program's settings", {}, ""},
        {"bank 6 as ROM", {{"BANKCON6", 0x00004}}, "BANKCON6 does not make bank 6 SDRAM (MT, bits 16..15, is 0"},
        {"8 bits wide", {{"BWSCON", 0x2}}, "BWSCON makes bank 6 8 bits wide (DW6, bits 25..24); the part has 16"},
        {"9-bit columns", {{"BANKCON6", 0x18005}}, "9-bit column addresses (SCAN, bits 1..0); the part's are 8 bits"},
        {"refresh off", {{"REFRESH", 0x1C060E}}, "refresh is off (REFRESH bit 23, REFEN)"},
        {"self-refresh", {{"REFRESH", 0xDC060E}}, "self-refresh (bit 22, TREFMD)"},
        {"refresh too rare", {{"REFRESH", 0x9C0000}}, "count 0 refreshes a row every 32.0 us at 64 MHz"},
        {"row cycle too short", {{"REFRESH", 0x90060E}}, "row cycle of 4 clocks lasts"},
        {"RAS to CAS too short at 160 MHz",
         {{"PLLCON", 0x20000}},
         "RAS-to-CAS delay of 3 clocks lasts 19 ns at 160 MHz"},
        {"32 MB mapped", {{"BANKSIZE", 0x10}}, "BANKSIZE maps banks 6 and 7 32 MB each"},
        {"CAS latency 1", {{"MRSRB6", 0x10}}, "MRSRB6 0x10 is not a mode the controller works with"},
        {"burst length 4", {{"MRSRB6", 0x22}}, "MRSRB6 0x22 is not a mode"},
        {"the mode set while bank 6 was ROM",
         {{"BANKCON6", 0x00000}, {"MRSRB6", BOOT_MRSRB6}, {"BANKCON6", BOOT_BANKCON6}},
         "its mode register has not been set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet q;
        write_all(q.board, kBootProgram);
        write_all(q.board, c.after_the_boot_program);
        const std::string& why = q.board.memory_controller.refusal(MemoryController::kSdramBank);
        if (*c.refusal == '\0') {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
            EXPECT_EQ(why.rfind("the SDRAM on bank 6 is not set up: ", 0), 0u) << why;
        }
        EXPECT_EQ(q.board.cpu.sdram_open(), *c.refusal == '\0') << "the processor is told";
    }
}

// At reset nothing fits: every missing setting is named at once, so that a boot program need
// not be corrected one rerun at a time.
TEST(MemoryController, AtResetSdramIsRefusedForEverythingMissing) {
    Quiet q;
    const std::string why = q.board.memory_controller.refusal(MemoryController::kSdramBank);
    for (const char* part : {"BWSCON makes bank 6 8 bits wide", "refreshes a row every 256.1 us at 8 MHz",
                             "maps banks 6 and 7 32 MB each", "its mode register has not been set"})
        EXPECT_NE(why.find(part), std::string::npos) << part << " in: " << why;
    EXPECT_FALSE(q.board.cpu.sdram_open());
}

// What the processor is told at an access is what is wrong then: from reset, with every setting
// made but the column count, only the column count is named (not what reset left wrong).
TEST(MemoryController, TheProcessorIsToldWhatIsWrongNowNotAtReset) {
    Quiet q;
    Writes all_but_the_columns = kBootProgram;
    for (auto& [name, value] : all_but_the_columns)
        if (std::string(name) == "BANKCON6") value = BOOT_BANKCON6 | 1;  // SCAN 1: 9-bit columns
    write_all(q.board, all_but_the_columns);
    const std::string why = q.board.cpu.sdram_closed_reason();
    EXPECT_NE(why.find("9-bit column addresses (SCAN, bits 1..0)"), std::string::npos) << why;
    for (const char* now_right : {"BWSCON", "REFRESH", "BANKSIZE", "mode register"})
        EXPECT_EQ(why.find(now_right), std::string::npos) << now_right << " is set right now, yet named in: " << why;
    EXPECT_EQ(why, q.board.memory_controller.refusal(MemoryController::kSdramBank));
    EXPECT_FALSE(q.board.cpu.sdram_open());
}

// The refresh count is for 64 MHz: slower, the rows are refreshed too rarely and SDRAM stops
// answering; back at 64 MHz it answers again.
TEST(MemoryController, AClockTooSlowForTheRefreshCountClosesSdram) {
    Quiet q;
    write_all(q.board, kBootProgram);
    ASSERT_TRUE(q.board.cpu.sdram_open());
    set(q.board.clock, "PLLCON", 0x38022);  // s = 2: 32 MHz, a row every 15.6 us: still enough
    EXPECT_TRUE(q.board.cpu.sdram_open()) << q.board.memory_controller.refusal(MemoryController::kSdramBank);
    set(q.board.clock, "PLLCON", 0x38023);  // s = 3: 16 MHz, every 31.2 us
    EXPECT_FALSE(q.board.cpu.sdram_open());
    EXPECT_NE(q.board.cpu.sdram_closed_reason().find("every 31.2 us at 16 MHz"), std::string::npos)
        << q.board.cpu.sdram_closed_reason();
    set(q.board.clock, "PLLCON", BOOT_PLLCON);
    EXPECT_TRUE(q.board.cpu.sdram_open());
}

// The latch and the keypad's buffer are on eight data lines: at any other width of their bank an
// access is refused by name and reaches nothing.
TEST(MemoryController, AnExternalBankAnswersOnlyAtItsPartsWidth) {
    struct Case {
        const char* what;
        std::uint32_t bwscon;
        bool keypad_answers, segments_answer;
    };
    const Case cases[] = {
        {"at reset, 8 bits", 0x0, true, true},
        {"the boot program's", BOOT_BWSCON, true, true},
        {"bank 3 16 bits wide", 0x1000, false, true},
        {"bank 1 32 bits wide", 0x20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet q;
        q.board.bus.write(fw::BWSCON, c.bwscon, 4);
        q.board.bus.write(fw::PCONB, 1u << 8, 4);  // nGCS3 on PB8, as keypad_init sets it
        const std::uint64_t before = q.board.diagnostics.refused_count(Refusal::NotSetUp);
        const std::uint32_t rows = q.board.bus.read(fw::KEYPAD_ADDR, 1);
        q.board.bus.write(fw::SEGS, 0x00, 1);
        EXPECT_EQ(rows, c.keypad_answers ? 0xFFu : 0u) << "no key held reads 1s; nothing answering reads 0";
        EXPECT_EQ(q.board.segments.latch(), c.segments_answer ? 0x00 : 0xFF);
        EXPECT_EQ(q.board.diagnostics.refused_count(Refusal::NotSetUp) - before,
                  static_cast<std::uint64_t>(!c.keypad_answers + !c.segments_answer));
    }
    Quiet q;
    q.board.bus.write(fw::BWSCON, 0x1000, 4);
    EXPECT_EQ(q.board.memory_controller.refusal(3),
              "the keypad's row buffer on bank 3 is not reachable: BWSCON makes the bank 16 bits wide (DW3, bits "
              "13..12); the part has 8 data lines");
}

// BWSCON's lowest bits read the pins: bank 0 (the flash) 16 bits wide, little-endian; a write
// does not change them.
TEST(MemoryController, TheBootPinsShowInBwscon) {
    Quiet q;
    EXPECT_EQ(q.board.bus.read(fw::BWSCON, 4), 0x2u);
    q.board.bus.write(fw::BWSCON, 0x7, 4);
    EXPECT_EQ(q.board.bus.read(fw::BWSCON, 4) & 0x7, 0x2u);
}

// A program in the flash that touches SDRAM first: the access is reported with the instruction
// that made it and why SDRAM does not answer yet, and the run stops there rather than go on with
// what an uninitialised part returns. Once the controller is set up, the same program runs on.
TEST(MemoryController, AnSdramAccessBeforeTheSetUpIsReportedAndStopsTheRun) {
    struct Case {
        const char* what;
        std::uint32_t access;  // the instruction at 0x04, with r0 = SDRAM's first address and r1 = 0x55
        const char* bus_error;
        std::uint32_t offset;  // of the address it names, in SDRAM
    };
    const Case cases[] = {
        {"a word read", 0xE5902000 /* ldr r2, [r0] */, "bus error: read of SDRAM at ", 0},
        {"a byte write", 0xE5C01010 /* strb r1, [r0, #16] */, "bus error: write to SDRAM at ", 16},
        {"a jump there", 0xE1A0F000 /* mov pc, r0 */, "bus error: instruction fetch from SDRAM at ", 0},
    };
    for (bool set_up : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (set_up ? ", set up first" : ""));
            Quiet q;
            std::vector<std::string> reports;
            q.board.diagnostics.sink = [&](const std::string& line) { reports.push_back(line); };
            // 0x00: ldr r0, [pc, #8]; 0x04: the access; 0x08: b . ; 0x10: SDRAM's first address.
            const std::vector<std::uint32_t> words = {0xE59F0008, c.access, 0xEAFFFFFE, 0, kSdram.base};
            std::vector<std::uint8_t> flash(words.size() * 4);
            std::memcpy(flash.data(), words.data(), flash.size());
            q.board.load_flash(flash);
            q.board.boot();
            q.board.cpu.set_reg(Reg::R1, 0x55);
            if (set_up) write_all(q.board, kBootProgram);
            const Board::Outcome outcome = q.board.run_for(kTicksPerMs);
            if (set_up) {
                // The jump lands in SDRAM's power-up garbage, which is no concern here.
                if (c.access != 0xE1A0F000) {
                    EXPECT_EQ(outcome, Board::Outcome::TimeReached) << q.board.cpu.bus_error();
                    EXPECT_EQ(q.board.cpu.pc(), 0x08u);
                }
                EXPECT_EQ(q.board.diagnostics.refused_count(Refusal::NotSetUp), 0u);
                continue;
            }
            EXPECT_EQ(outcome, Board::Outcome::BusError);
            char address[16];
            std::snprintf(address, sizeof address, "0x%08x", kSdram.base + c.offset);
            EXPECT_EQ(q.board.cpu.bus_error().rfind(c.bus_error + std::string(address), 0), 0u)
                << q.board.cpu.bus_error();
            ASSERT_EQ(q.board.diagnostics.refused_count(Refusal::NotSetUp), 1u);
            const RefusedAccess& a = q.board.diagnostics.refused_accesses().front();
            if (c.access != 0xE1A0F000) { EXPECT_EQ(a.pc, 0x04u) << "the instruction that made the access"; }
            const std::string all = [&] {
                std::string t;
                for (auto& r : reports) t += r + "\n";
                return t;
            }();
            EXPECT_NE(all.find("bank not set up"), std::string::npos) << all;
            EXPECT_NE(all.find("the SDRAM on bank 6 is not set up: "), std::string::npos) << all;
        }
    }
}

}  // namespace

// The processor as this chip's ARM7TDMI where the engine's core differs (core/arm7tdmi): every
// coprocessor instruction undefined, a stored PC the instruction's address + 12, STM and LDM
// with their base in the list, unpredictable cases reported. Each case is a function of a small
// ARM program (guest/arm7tdmi.S) called on the board in ways that must agree: on a fresh
// board (its code the first the engine translates), again on the same board (translated
// already), after other code ran first, from a snapshot on a board that has run other code,
// and by single steps.
#include "board/board.hpp"
#include "board/host_call.hpp"
#include "core/state.hpp"
#include "front/files/debug_lines.hpp"
#include "front/files/elf_file.hpp"
#include "front/instruments/coverage.hpp"
#include "front/instruments/profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace emu {
namespace {

constexpr std::uint32_t kBuffer = kFreeBetweenImages.base;
constexpr unsigned kBufferWords = 6;

const ElfImage& program() {
    static const ElfImage image = read_elf(GUEST_PROGRAM_DIR "/arm7tdmi.elf");
    return image;
}
std::uint32_t sym(const std::string& name) {
    const std::optional<std::uint32_t> a = program().symbol(name);
    if (!a) throw std::runtime_error("guest/arm7tdmi.S has no " + name);
    return *a;
}

// What a call of one case left.
struct Outcome {
    std::uint32_t r0 = 0;
    std::vector<std::uint32_t> words;
    std::uint32_t undefined_taken = 0, undefined_at = 0, undefined_from = 0;
    std::uint64_t unpredictable = 0;
    std::uint64_t instructions = 0;
    bool operator==(const Outcome&) const = default;
};

class GuestBoard {
public:
    GuestBoard() {
        board.diagnostics.sink = [this](const std::string& line) { reports.push_back(line); };
        board.load(program());
        board.boot();
        poke(fw::pISR_UNDEF, sym("undef_handler"));
    }
    void poke(std::uint32_t address, std::uint32_t value) {
        std::memcpy(board.cpu.host_pointer(address, 4), &value, 4);
    }
    std::uint32_t peek(std::uint32_t address) {
        std::uint32_t v;
        std::memcpy(&v, board.cpu.host_pointer(address, 4), 4);
        return v;
    }

    enum class Way { Run, BySteps, OnAnotherBoard };
    // OnAnotherBoard: the call begun here goes on from a snapshot of this board, on `other`
    // (which may have run code of its own); the outcome is read there.
    Outcome call(const std::string& function, const std::vector<std::uint32_t>& buffer, Way way = Way::Run,
                 GuestBoard* other = nullptr) {
        for (unsigned i = 0; i < kBufferWords; ++i) poke(kBuffer + 4 * i, i < buffer.size() ? buffer[i] : 0);
        for (const char* word : {"undefined_taken", "undefined_at", "undefined_from"}) poke(sym(word), 0);
        const std::uint64_t unpredictable = board.diagnostics.unpredictable_count(),
                            instructions = board.cpu.instructions();
        begin_host_call(board, sym(function), {kBuffer});
        if (way == Way::OnAnotherBoard) {
            StateArchive saved;
            board.state(saved);
            StateArchive loaded(saved.bytes());
            other->board.state(loaded);
            EXPECT_TRUE(finish_host_call(other->board, kTicksPerSecond))
                << function << ": " << other->board.cpu.bus_error();
            return other->outcome(unpredictable, instructions);
        }
        if (way == Way::BySteps) {
            for (int n = 0; n < 200 && board.cpu.pc() != kHaltAddress; ++n) {
                const StopReason r = board.cpu.step();
                EXPECT_TRUE(r == StopReason::Requested || (r == StopReason::Halted && board.cpu.pc() == kHaltAddress))
                    << function << " at " << hex_address(board.cpu.pc());
            }
            EXPECT_EQ(board.cpu.pc(), kHaltAddress) << function << " did not return within 200 steps";
        } else {
            EXPECT_TRUE(finish_host_call(board, kTicksPerSecond))
                << function << " did not return: " << board.cpu.bus_error();
        }
        return outcome(unpredictable, instructions);
    }

    // What the call left, with the counts from before it.
    Outcome outcome(std::uint64_t unpredictable, std::uint64_t instructions) {
        Outcome o;
        o.r0 = board.cpu.reg(Reg::R0);
        for (unsigned i = 0; i < kBufferWords; ++i) o.words.push_back(peek(kBuffer + 4 * i));
        o.undefined_taken = peek(sym("undefined_taken"));
        o.undefined_at = peek(sym("undefined_at"));
        o.undefined_from = peek(sym("undefined_from")) & 0x1F;  // the mode
        o.unpredictable = board.diagnostics.unpredictable_count() - unpredictable;
        o.instructions = board.cpu.instructions() - instructions;
        return o;
    }

    Board board;
    std::vector<std::string> reports;
};

struct Case {
    const char* function;
    std::vector<std::uint32_t> buffer;  // its first words before the call; the rest 0
    // What the ARM7TDMI leaves: r0, the buffer's first words (the rest stay as they were)...
    std::function<std::uint32_t()> r0;
    std::function<std::vector<std::uint32_t>()> words;
    bool undefined = false;      // ...whether the instruction at FUNCTION_at took the exception...
    unsigned unpredictable = 0;  // ...and how many reports it gave.
};

std::uint32_t at(const std::string& function) { return sym(function + "_at"); }
std::uint32_t stored_pc(const std::string& function) { return at(function) + 12; }

std::vector<Case> cases() {
    const auto buffer = [] { return kBuffer; };
    const auto undefined_case = [&](const char* function) {
        return Case{function, {}, buffer, [] { return std::vector<std::uint32_t>{kBuffer}; }, true, 0};
    };
    return {
        undefined_case("cdp_p1"),
        undefined_case("mrc_p15_id"),  // the engine's core would answer 0x54029252
        undefined_case("mcr_p15_control"),
        undefined_case("ldc_p5"),
        undefined_case("stc_p14_write_back"),  // and its base is not written back
        undefined_case("mrc_p10"),
        undefined_case("mcr_p0"),
        {"mrc_condition_fails", {}, buffer, [] { return std::vector<std::uint32_t>{kBuffer}; }, false, 0},
        {"str_pc", {}, buffer, [] { return std::vector<std::uint32_t>{stored_pc("str_pc")}; }},
        {"strb_pc",
         {},
         buffer,
         [] {
             return std::vector<std::uint32_t>{0, (stored_pc("strb_pc") & 0xFF) << 8};
         },
         false,
         1},
        {"str_pc_write_back",
         {},
         [] { return kBuffer + 12; },
         [] {
             return std::vector<std::uint32_t>{stored_pc("str_pc_post_index"), 0, 0, stored_pc("str_pc_write_back")};
         }},
        {"strh_pc",
         {},
         buffer,
         [] { return std::vector<std::uint32_t>{(stored_pc("strh_pc") & 0xFFFF) << 16}; },
         false,
         1},
        {"stm_pc",
         {},
         buffer,
         [] {
             return std::vector<std::uint32_t>{0x11, stored_pc("stm_pc")};
         }},
        {"push_pc",
         {},
         buffer,
         [] {
             return std::vector<std::uint32_t>{0x22, 0x33, stored_pc("push_pc")};
         }},
        {"str_pc_condition_fails", {7}, buffer, [] { return std::vector<std::uint32_t>{0}; }},
        {"stmia_base_second",
         {},
         [] { return kBuffer + 8; },
         [] {
             return std::vector<std::uint32_t>{0x55, kBuffer + 8};
         },
         false,
         1},
        {"stmia_base_first",
         {},
         [] { return kBuffer + 8; },
         [] {
             return std::vector<std::uint32_t>{kBuffer, 0x66};
         }},
        {"stmdb_base_middle",
         {},
         buffer,
         [] {
             return std::vector<std::uint32_t>{0x77, kBuffer, 0x88};
         },
         false,
         1},
        {"ldmia_base_loaded",
         {0xA1, 0xB2},
         [] { return 0xB2u; },
         [] {
             return std::vector<std::uint32_t>{0xA1, 0xB2};
         },
         false,
         1},
        {"thumb_stmia_base_second",
         {},
         [] { return kBuffer + 8; },
         [] {
             return std::vector<std::uint32_t>{0x5A, kBuffer + 8};
         },
         false,
         1},
        // The NV condition: passed over, and reported.
        {"nv_mov", {}, buffer, [] { return std::vector<std::uint32_t>{}; }, false, 1},
        {"nv_str", {7}, buffer, [] { return std::vector<std::uint32_t>{7}; }, false, 1},
        {"nv_branch", {}, buffer, [] { return std::vector<std::uint32_t>{}; }, false, 1},
        {"nv_coprocessor", {}, buffer, [] { return std::vector<std::uint32_t>{}; }, false, 1},
        {"nv_undefined", {}, buffer, [] { return std::vector<std::uint32_t>{}; }, false, 1},
        {"nv_swi", {}, buffer, [] { return std::vector<std::uint32_t>{}; }, false, 1},
    };
}

TEST(Arm7tdmi, EachCaseGivesTheArm7tdmisResultHoweverItIsReached) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.function);
        Outcome expected;
        expected.r0 = c.r0();
        expected.words = c.words();
        expected.words.resize(kBufferWords);
        for (std::size_t i = c.words().size(); i < kBufferWords; ++i)
            expected.words[i] = i < c.buffer.size() ? c.buffer[i] : 0;
        if (c.undefined) {
            expected.undefined_taken = 1;
            expected.undefined_at = at(c.function);
            expected.undefined_from = kSvc;  // the mode the call runs in
        }
        expected.unpredictable = c.unpredictable;

        GuestBoard fresh;
        Outcome first = fresh.call(c.function, c.buffer);
        expected.instructions = first.instructions;  // compared between the ways below
        EXPECT_EQ(first, expected) << "first thing on a fresh board";
        EXPECT_EQ(fresh.call(c.function, c.buffer), expected) << "again, translated already";
        GuestBoard warmed;
        warmed.call("stmia_base_first", {});
        EXPECT_EQ(warmed.call(c.function, c.buffer), expected) << "after other code";
        GuestBoard resumed;
        resumed.call("mrc_p15_id", {});  // its translations and exits then stand for other code
        EXPECT_EQ(fresh.call(c.function, c.buffer, GuestBoard::Way::OnAnotherBoard, &resumed), expected)
            << "from a snapshot, on a board that has run";
        GuestBoard stepped;
        EXPECT_EQ(stepped.call(c.function, c.buffer, GuestBoard::Way::BySteps), expected) << "by single steps";
        EXPECT_EQ(fresh.reports.size(), 2 * c.unpredictable) << "each run reported";
        for (const std::string& r : fresh.reports)
            EXPECT_NE(r.find("unpredictable instruction (pc " + hex_address(at(c.function))), std::string::npos) << r;
    }
}

// Every instruction counts once, however it runs: in the engine's blocks (a Thumb instruction
// two bytes, BL two instructions), performed by the host, taken back after an unaligned load
// ends its block early, or single-stepped. Virtual time, the cycles, the debugger's exact stops
// and the tools that look inside the run (trace, profile, coverage) all see that count.
TEST(Arm7tdmi, EveryInstructionCountsOnceHoweverItRuns) {
    struct Program {
        const char* function;
        std::uint64_t instructions;
        std::vector<std::uint32_t> host_offsets;  // of the host's instructions from its start
        std::uint64_t line_runs;                  // of its source lines (a Thumb BL is one line)
    };
    const Program programs[] = {
        {"counted", 12, {4, 12, 16, 24, 28}, 12},  // str pc, mrcne, stm {.., pc}, stmia r2!, str pc
        {"thumb_counted", 28, {32}, 27},           // stmia r1!
    };
    struct Counting : RunObserver {
        std::uint64_t instructions = 0;
        std::vector<std::uint32_t> host_blocks;
        void block(std::uint32_t pc, std::uint64_t n) override {
            instructions += n;
            if (n == 1) host_blocks.push_back(pc);
        }
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.function);
        GuestBoard fresh;
        const Time before = fresh.board.scheduler.now();
        const std::uint64_t cycles = fresh.board.cpu.cycles();
        const Outcome whole = fresh.call(p.function, {});
        EXPECT_EQ(whole.instructions, p.instructions) << "first thing on a fresh board";
        EXPECT_EQ(fresh.board.cpu.cycles() - cycles, p.instructions * fresh.board.cpu.cpi());
        EXPECT_EQ(fresh.board.scheduler.now() - before,
                  p.instructions * fresh.board.cpu.cpi() * ticks_per_cycle(fresh.board.cpu.clock_hz()))
            << "virtual time";

        Counting observer;
        const DebugLines lines = DebugLines::read(GUEST_PROGRAM_DIR "/arm7tdmi.elf");
        Profile profile(program(), lines, "arm7tdmi.elf");
        profile.attach(fresh.board);
        CoverageRecorder coverage(lines);
        coverage.attach(fresh.board);
        RunObservers all;
        for (RunObserver* o : std::initializer_list<RunObserver*>{&observer, &profile, &coverage}) all.add(o);
        fresh.board.observe(&all);
        EXPECT_EQ(fresh.call(p.function, {}).instructions, p.instructions) << "again, translated already";
        EXPECT_EQ(observer.instructions, p.instructions);
        EXPECT_EQ(profile.instructions(), p.instructions) << "the profile";
        // A block can start at one of them only as the host's: the engine stops before each.
        for (std::uint32_t at : p.host_offsets)
            EXPECT_NE(std::find(observer.host_blocks.begin(), observer.host_blocks.end(), sym(p.function) + at),
                      observer.host_blocks.end())
                << "the observer hears of the host's instruction at +" << at;
        fresh.board.observe(nullptr);
        // Coverage: each line of the program ran once (the loop's three times), none twice for
        // a block an unaligned load cut short, and Thumb code's lines by its 2-byte instructions.
        const CoverageData covered = coverage.data();
        std::uint64_t line_runs = 0;
        for (const auto& [path, file] : covered.files)
            for (const auto& [line, hits] : file.lines) line_runs += hits;
        EXPECT_EQ(line_runs, p.line_runs) << "coverage, line by line";

        // By single steps: each one instruction, where the debugger's stop after k instructions
        // must land too (between a Thumb BL's halves included), and from where the run goes on to
        // the same end.
        GuestBoard stepped;
        begin_host_call(stepped.board, sym(p.function), {kBuffer});
        const std::uint64_t start = stepped.board.cpu.instructions();
        std::vector<std::uint32_t> pcs{stepped.board.cpu.pc()};
        while (pcs.back() != kHaltAddress && pcs.size() <= 2 * p.instructions) {
            stepped.board.cpu.step();
            EXPECT_EQ(stepped.board.cpu.instructions() - start, pcs.size())
                << "one a step, at " << hex_address(pcs.back());
            pcs.push_back(stepped.board.cpu.pc());
        }
        EXPECT_EQ(pcs.size() - 1, p.instructions) << "steps";
        GuestBoard stopped;
        for (std::uint64_t k = 1; k < pcs.size(); ++k) {
            for (unsigned i = 0; i < kBufferWords; ++i) stopped.poke(kBuffer + 4 * i, 0);
            begin_host_call(stopped.board, sym(p.function), {kBuffer});
            const std::uint64_t from = stopped.board.cpu.instructions();
            stopped.board.cpu.stop_at_instruction(from + k);
            const StopReason r = stopped.board.cpu.run(stopped.board.scheduler.now() + kTicksPerSecond);
            EXPECT_TRUE(r == StopReason::Requested || (r == StopReason::Halted && k == p.instructions)) << k;
            EXPECT_EQ(stopped.board.cpu.instructions() - from, k);
            EXPECT_EQ(stopped.board.cpu.pc(), pcs[k]) << "stopped after " << k << " instructions";
            stopped.board.cpu.stop_at_instruction(0);
            if (k < p.instructions) {
                EXPECT_EQ(finish_host_call(stopped.board, kTicksPerSecond), whole.r0) << "on from " << k;
            }
            EXPECT_EQ(stopped.board.cpu.reg(Reg::R0), whole.r0);
            EXPECT_EQ(stopped.board.cpu.instructions() - from, p.instructions) << "on from " << k;
        }
    }
}

}  // namespace
}  // namespace emu

// The debugger's history of the kiosk as it runs (the welcome spoken, the clock ticking, a key
// pressed): every place a live session stepped through is the place the history goes back to,
// stepping forward in the past lives again what the live steps lived, and going on in the past
// gets back to the present.
#include "front/debugger/execution_history.hpp"
#include "front/debugger/debugger_access.hpp"
#include "front/host/rtc_battery.hpp"
#include "harness/board_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace boardtest {
namespace {

using emu::ExecutionHistory;
using At = ExecutionHistory::Arrival::At;

// What a debugger sees of the board at a place: where it is, every register, the memories.
struct Seen {
    std::uint64_t instructions;
    emu::Time time;
    std::array<std::uint32_t, emu::kGdbRegisterCount> registers;
    std::uint64_t memory;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << "instruction " << s.instructions << " at " << s.time << ", pc "
        << emu::hex_address(s.registers[emu::kGdbPc]);
    return out;
}

class HistoryTest : public BoardTest {
protected:
    void SetUp() override {
        start(true);
        history.attach(*board);
        // As the debugger's stub does: a checkpoint at every poll, the history told of the
        // stops met while it runs the board.
        board->cpu.debugger.connect([this](emu::Cpu::DebugStop why) {
            if (history.running()) {
                if (why == emu::Cpu::DebugStop::Poll) history.poll();
                else history.stopped_while_running(why, "a stop");
            } else if (why == emu::Cpu::DebugStop::Poll) {
                history.tick();
            }
        });
    }
    void TearDown() override {
        board->cpu.debugger.disconnect();
        history.detach();
        BoardTest::TearDown();
    }
    Seen seen() {
        Seen s{board->cpu.instructions(), board->now(), {}, 0};
        for (unsigned n = 0; n < emu::kGdbRegisterCount; ++n)
            s.registers[n] = emu::read_debugger_register(*board, n).value_or(0);
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (const emu::AddressRange& r : {emu::kSdram, emu::kInternalSram}) {
            const std::uint8_t* p = board->cpu.host_pointer(r.base, r.size);
            for (std::uint32_t i = 0; i + 8 <= r.size; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, p + i, 8);
                h = (h ^ word) * 0x100000001b3ull;
            }
        }
        s.memory = h;
        return s;
    }

    ExecutionHistory history;
};

// The welcome's sound and the clock's ticks interrupt the main flow: steps taken here and there
// meet interrupt entries, polling loops and events inside blocks.
TEST_F(HistoryTest, ThePlacesALiveSessionSteppedThroughAreThePlacesTheHistoryGoesBackTo) {
    board->rtc.set_counters(*emu::parse_rtc_date_time("2026-12-22T10:04:58"));
    run_for(3 * emu::kTicksPerSecond);       // the welcome is being spoken
    std::vector<std::vector<Seen>> stepped;  // each stretch of live steps, from where it began
    for (unsigned stretch = 0; stretch < 6; ++stretch) {
        run_for((97 + 31 * stretch) * emu::kTicksPerMs);
        if (stretch == 3) {  // an input in the history
            board->keypad.press(0);
            run_for(150 * emu::kTicksPerMs);
            board->keypad.release(0);
        }
        std::vector<Seen> places{seen()};
        for (unsigned i = 0; i < 6; ++i) {
            ASSERT_EQ(history.step().at, At::Target) << "a live step";
            places.push_back(seen());
            EXPECT_EQ(places.back().instructions, places[places.size() - 2].instructions + 1) << "one instruction";
        }
        stepped.push_back(places);
    }
    run_for(200 * emu::kTicksPerMs);
    const Seen present = seen();

    for (auto stretch = stepped.rbegin(); stretch != stepped.rend(); ++stretch) {
        // Back to where each live step began and ended, by the history's re-execution.
        for (auto place = stretch->rbegin(); place != stretch->rend(); ++place) {
            ASSERT_EQ(history.travel_to(place->instructions).at, At::Target);
            EXPECT_EQ(seen(), *place) << "gone back to";
        }
        // Forward again through the past, step by step, from where the stretch began.
        for (std::size_t i = 1; i < stretch->size(); ++i) {
            ASSERT_EQ(history.step().at, At::Target);
            EXPECT_EQ(seen(), (*stretch)[i]) << "stepped forward in the past to";
        }
        EXPECT_EQ(history.step_back().at, At::Target);
        EXPECT_EQ(seen(), (*stretch)[stretch->size() - 2]) << "stepped back to";
    }
    const ExecutionHistory::Arrival on = history.continue_forward();
    EXPECT_EQ(on.at, At::Present);
    EXPECT_FALSE(on.parted) << "the run lived again got where the live one stands; " << seen() << " / " << present;
    EXPECT_EQ(seen(), present);
    EXPECT_FALSE(history.in_past());
}

// A checkpoint is taken before the inputs given at its place: a key held as the debugger
// attaches (the console's, read once the welcome ends) is lived again from the oldest
// checkpoint, and going on from there gets to the present.
TEST_F(HistoryTest, AnInputGivenWhereTheOldestCheckpointStandsIsLivedAgain) {
    history.tick();  // as the debugger's stub does when a debugger attaches
    board->keypad.press(*emu::Keypad::parse_key("C"));
    run_for(9 * emu::kTicksPerSecond);  // the welcome spoken, the key read: the console's menu
    const Seen present = seen();
    ASSERT_EQ(history.continue_back(false).at, At::Oldest);
    const ExecutionHistory::Arrival on = history.continue_forward();
    EXPECT_EQ(on.at, At::Present);
    EXPECT_FALSE(on.parted) << "the run lived again lost the key held at the oldest checkpoint";
    EXPECT_EQ(seen(), present);
}

// The tools that look inside the run hear it once: the instructions a profile counts, after
// going back to the oldest checkpoint and on to the present, are the run's, not more.
TEST_F(HistoryTest, WhatTheHistoryLivesAgainIsNotCountedAgain) {
    struct Counting : emu::RunObserver {
        std::uint64_t instructions = 0;
        void block(std::uint32_t, std::uint64_t n) override { instructions += n; }
        void skipped(std::uint32_t, std::uint64_t n) override { instructions += n; }
    } counting;
    board->observe(&counting);
    run_for(3 * emu::kTicksPerSecond);
    ASSERT_EQ(history.travel_to(board->cpu.instructions() / 2).at, At::Target);
    ASSERT_EQ(history.continue_back(false).at, At::Oldest);
    EXPECT_EQ(history.continue_forward().at, At::Present);
    run_for(500 * emu::kTicksPerMs);  // on, live
    EXPECT_EQ(counting.instructions, board->cpu.instructions());
    board->observe(nullptr);
}

// A write in the past starts another future from there: the board runs on from it, live, and
// the history goes on being kept.
TEST_F(HistoryTest, AWriteInThePastStartsAnotherFuture) {
    run_for(2 * emu::kTicksPerSecond);
    ASSERT_EQ(history.continue_back(false).at, At::Oldest);
    const Seen past = seen();
    EXPECT_TRUE(history.in_past());
    const std::uint32_t free = emu::kFreeBetweenImages.base;
    board->cpu.host_pointer(free, 1)[0] ^= 0xFF;  // as the debugger writes, then tells the history
    history.memory_written(free, {board->cpu.host_pointer(free, 1)[0]});
    EXPECT_FALSE(history.in_past()) << "the future that was lived is gone";
    run_for(600 * emu::kTicksPerMs);
    EXPECT_GT(seen().instructions, past.instructions);
    EXPECT_EQ(history.step_back().at, At::Target) << "the history goes on";
}

// Writes the debugger makes while the board stands still (a file loaded again and again) are
// kept as inputs up to a bound; past it a checkpoint takes them in, and the history before goes.
TEST_F(HistoryTest, WhatTheWritesKeepIsBounded) {
    run_for(2 * emu::kTicksPerSecond);
    const std::uint32_t free = emu::kFreeBetweenImages.base;
    std::vector<std::uint8_t> bytes(8192);
    for (std::size_t n = 0; n * bytes.size() <= ExecutionHistory::kInputBytes; ++n) {
        bytes[0] = static_cast<std::uint8_t>(n);
        std::memcpy(board->cpu.host_pointer(free, static_cast<std::uint32_t>(bytes.size())), bytes.data(),
                    bytes.size());
        history.memory_written(free, bytes);
    }
    const Seen here = seen();
    EXPECT_EQ(history.continue_back(false).at, At::Oldest);
    EXPECT_EQ(seen(), here) << "the oldest place kept is where the writes were made, with them";
    EXPECT_EQ(history.continue_forward().at, At::Present);
    run_for(600 * emu::kTicksPerMs);
    EXPECT_EQ(history.travel_to(here.instructions + 1).at, At::Target) << "the history goes on from there";
}

// A move the debugger's Ctrl-C (or a signal) ends: a move back leaves the board where it began,
// a move forward where it got, in the past.
TEST_F(HistoryTest, AnInterruptedMoveEndsAndSaysSo) {
    run_for(3 * emu::kTicksPerSecond);
    const Seen present = seen();
    board->cpu.add_breakpoint(symbol("isr_tick"));
    unsigned asked = 0;
    history.interrupted = [&asked] { return ++asked > 2; };
    EXPECT_EQ(history.continue_back(true).at, At::Interrupted);
    EXPECT_EQ(seen(), present) << "an interrupted move back goes back to where it began";
    asked = 0;
    EXPECT_EQ(history.step_back().at, At::Interrupted);
    EXPECT_EQ(seen(), present);
    history.interrupted = nullptr;
    ASSERT_EQ(history.continue_back(false).at, At::Oldest);
    const Seen oldest = seen();
    asked = 0;
    history.interrupted = [&asked] { return ++asked > 2; };
    EXPECT_EQ(history.continue_forward().at, At::Interrupted);
    EXPECT_GT(seen().instructions, oldest.instructions) << "an interrupted move forward stays where it got";
    EXPECT_LT(seen().instructions, present.instructions);
    EXPECT_TRUE(history.in_past());
    history.interrupted = nullptr;
    board->cpu.remove_breakpoint(symbol("isr_tick"));
    EXPECT_EQ(history.continue_forward().at, At::Present);
    EXPECT_EQ(seen(), present);
}

}  // namespace
}  // namespace boardtest

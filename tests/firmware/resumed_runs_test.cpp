// A run of the real kiosk image resumed from a whole-board state taken anywhere in it is the run
// that was never interrupted: the same instruction count, serial bytes, sound, screen and board
// state at its end. The states are taken where the debugger's history takes its checkpoints and
// where a debugger stops, with a watchpoint set on a flag: at the start, every so many
// instructions (inside a block mostly, and in the idle polling loops the processor skips
// through), at the polls that follow a misaligned access (the
// rest of its block still to run), at the tick interrupt's entry; while the welcome or a
// recording plays, while the keypad and the console take their inputs. Each is resumed on a
// fresh board, as a snapshot is loaded, and on the board that took it, with all it has learnt
// and translated of the code since, as the history puts a checkpoint back.
#include "board/host_call.hpp"
#include "front/app/board_setup.hpp"
#include "front/files/elf_file.hpp"
#include "front/host/rtc_battery.hpp"
#include "harness/board_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace emu;

const BoardSetup& kiosk_setup() {
    static const BoardSetup setup = [] {
        BoardSetup s;
        s.image = read_elf(boardtest::image_dir() + "/kiosk.elf");
        s.media = read_manifest(boardtest::image_dir() + "/manifest.txt");
        return s;
    }();
    return setup;
}

std::unique_ptr<Board> booted_kiosk() {
    std::unique_ptr<Board> board = load_board(kiosk_setup());
    board->diagnostics.sink = [](const std::string&) {};
    // A minute's carry in the first seconds: the clock's reading takes its other path then.
    board->rtc.set_counters(*parse_rtc_date_time("2026-12-22T10:04:58"));
    board->boot();
    return board;
}

// The board's state without the count of instructions skipped as idle polling: a figure of how
// the emulator ran, which depends on where the run was cut, not on what the board did.
std::vector<std::uint8_t> board_state(Board& board) {
    StateArchive archive;
    board.state(archive);
    std::vector<std::uint8_t> bytes = archive.bytes();
    const std::uint64_t skipped = board.cpu.skipped_instructions();
    if (skipped == 0) return bytes;
    // It lies among the processor's counts, before its memories.
    static const std::string kName = std::string("\x09\0\0\0\0\0\0\0", 8) + "processor";
    const auto section = std::search(bytes.begin(), bytes.end(), kName.begin(), kName.end());
    EXPECT_NE(section, bytes.end()) << "no processor in the board's state";
    if (section == bytes.end()) return bytes;
    std::uint8_t value[8];
    std::memcpy(value, &skipped, 8);
    const auto counts_end = section + std::min<std::ptrdiff_t>(512, bytes.end() - section);
    const auto at = std::search(section, counts_end, value, value + 8);
    EXPECT_NE(at, counts_end) << "the count of skipped instructions is not among the processor's counts";
    EXPECT_EQ(std::search(at + 1, counts_end, value, value + 8), counts_end) << "the skipped count is not told apart";
    if (at != counts_end) std::fill(at, at + 8, 0);
    return bytes;
}

// What the board puts out from the moment it is listened to: the serial bytes, and the codec's
// frames in runs of equal ones (however the interface handed them over).
struct Heard {
    struct Sound {
        Time first;
        AudioFrame frame;
        std::uint64_t count;
        Time period;
        bool operator==(const Sound&) const = default;
    };
    std::string serial;
    std::vector<Sound> sound;
    std::uint64_t frames = 0;

    void listen(Board& board) {
        board_ = &board;
        serial_tap_ =
            board.uart0.transmitted.listen([this](std::uint8_t byte) { serial.push_back(static_cast<char>(byte)); });
        codec_tap_ = board.codec.add_output_listener([this, &board](Time first, AudioFrame frame, std::uint64_t count) {
            const Time period = board.iis.line().frame_period;
            frames += count;
            if (!sound.empty()) {
                Sound& last = sound.back();
                if (last.frame == frame && last.period == period && last.first + last.count * period == first) {
                    last.count += count;
                    return;
                }
            }
            sound.push_back({first, frame, count, period});
        });
    }
    // The frames due by now are heard first (a silent interface sends them only when looked at).
    void stop_listening() {
        board_->iis.sync();
        serial_tap_.reset();
        codec_tap_.reset();
    }
    // The frames after the first `skipped`.
    std::vector<Sound> sound_after(std::uint64_t skipped) const {
        std::vector<Sound> rest;
        for (const Sound& s : sound) {
            if (skipped >= s.count) {
                skipped -= s.count;
                continue;
            }
            rest.push_back({s.first + skipped * s.period, s.frame, s.count - skipped, s.period});
            skipped = 0;
        }
        return rest;
    }

private:
    Board* board_ = nullptr;
    Connection serial_tap_, codec_tap_;
};

// A run: the board made ready, then inputs each given once virtual time has reached its moment,
// up to the run's end.
struct Input {
    Time at;
    std::function<void(Board&)> give;
};
struct Scenario {
    const char* name;
    std::function<void(Board&)> prepare;
    std::vector<Input> inputs;
    Time end;
};

// How a run ended: the figures every resumed run is held to.
struct Ending {
    std::uint64_t instructions = 0;
    Heard heard;
    Picture screen;
    std::vector<std::uint8_t> state;
};

// A whole-board state taken on the way, and how far the run had got there.
struct Taken {
    std::string where;
    std::vector<std::uint8_t> state;
    std::uint64_t instructions;
    Time time;
    bool inside_block;
    std::size_t next_input;
    std::size_t serial;
    std::uint64_t frames;
};

void expect_running(Board::Outcome outcome, Board& board) {
    EXPECT_TRUE(outcome == Board::Outcome::TimeReached) << "the run stopped: " << board.cpu.bus_error();
}

// From where the board stands, the inputs from number `next` on, to the run's end.
void go_on(Board& board, const Scenario& scenario, std::size_t next) {
    for (std::size_t i = next; i < scenario.inputs.size(); ++i) {
        expect_running(board.run_until(scenario.inputs[i].at), board);
        scenario.inputs[i].give(board);
    }
    expect_running(board.run_until(scenario.end), board);
}

Ending ending(Board& board, Heard heard) {
    board.iis.sync();
    return {board.cpu.instructions(), std::move(heard), board.lcd.picture(), board_state(board)};
}

std::string place(const Taken& t) {
    return t.where + " (instruction " + std::to_string(t.instructions) + ", " + format_duration(t.time) +
           (t.inside_block ? ", inside a block" : "") + ")";
}

void expect_same_ending(const Ending& resumed, const Ending& whole, const Taken& from, const std::string& how) {
    const std::string what = how + " from " + place(from);
    EXPECT_EQ(resumed.instructions, whole.instructions) << what;
    EXPECT_EQ(resumed.heard.serial, whole.heard.serial.substr(from.serial)) << what;
    const std::vector<Heard::Sound> heard = resumed.heard.sound_after(0),
                                    expected = whole.heard.sound_after(from.frames);
    if (heard != expected) {
        std::size_t i = 0;
        while (i < heard.size() && i < expected.size() && heard[i] == expected[i]) ++i;
        const auto show = [](const std::vector<Heard::Sound>& v, std::size_t n) {
            if (n >= v.size()) return std::string("nothing");
            const Heard::Sound& s = v[n];
            return std::to_string(s.count) + " frames of (" + std::to_string(s.frame.left) + ", " +
                   std::to_string(s.frame.right) + ") from " + format_duration(s.first);
        };
        ADD_FAILURE() << what << ": the sound differs from its run " << i << " of equal frames on: " << show(heard, i)
                      << " where the uninterrupted run has " << show(expected, i);
    }
    EXPECT_TRUE(resumed.screen == whole.screen) << what << ": the screens differ";
    EXPECT_TRUE(resumed.state == whole.state) << what << ": the boards' states differ at the end";
}

class ResumedRuns : public ::testing::TestWithParam<Scenario> {
protected:
    // The run as it goes without anyone looking.
    Ending uninterrupted() {
        std::unique_ptr<Board> board = booted_kiosk();
        GetParam().prepare(*board);
        Heard heard;
        heard.listen(*board);
        go_on(*board, GetParam(), 0);
        heard.stop_listening();
        return ending(*board, std::move(heard));
    }

    // The same run with a debugger's hold on the processor, stopping every `every` instructions
    // (the way a debugger runs to an instruction count), at every entry of the tick's handler (a
    // breakpoint) and at every `misaligned_every`-th poll after a misaligned access; a state is
    // taken at each of them.
    Ending taking_states(std::uint64_t every, unsigned misaligned_every) {
        board_ = booted_kiosk();
        Board& b = *board_;
        GetParam().prepare(b);
        Heard heard;
        heard.listen(b);
        std::size_t next_input = 0;
        auto take = [&](const std::string& where) {
            StateArchive archive;
            b.state(archive);
            taken_.push_back({where, archive.bytes(), b.cpu.instructions(), b.now(), b.cpu.inside_block(), next_input,
                              heard.serial.size(), heard.frames});
        };
        std::uint64_t misaligned = b.diagnostics.misaligned_count(), polls_after_misaligned = 0, tick_entries = 0;
        b.cpu.debugger.connect([&](Cpu::DebugStop why) {
            if (!taking_) return;
            // Every eighth: the tick comes 128 times a second, and each state is the whole board's 10 MB.
            if (why == Cpu::DebugStop::Breakpoint && ++tick_entries % 8 == 1) take("the tick's entry");
            if (why != Cpu::DebugStop::Poll || b.diagnostics.misaligned_count() == misaligned) return;
            misaligned = b.diagnostics.misaligned_count();
            if (++polls_after_misaligned % misaligned_every == 0) take("right after a misaligned access");
        });
        b.cpu.add_breakpoint(b.symbol("isr_tick"));
        take("the start, before the first instruction");
        b.cpu.add_watchpoint({b.symbol("pikachu"), 1, false, true});  // as a debugger watches a flag
        std::uint64_t stop = b.cpu.instructions() + every;            // after what the preparation ran
        // Board::run_until's loop, with the debugger's stop at an instruction count on the way.
        auto run_until = [&](Time until) {
            for (;;) {
                if (!b.cpu.inside_block()) b.scheduler.run_due();
                if (b.now() >= until) return;
                if (b.clock.idle()) {
                    b.scheduler.advance_to(std::min(until, b.scheduler.next_due()));
                    continue;
                }
                b.cpu.stop_at_instruction(stop);
                const StopReason r = b.cpu.run(until);
                b.cpu.stop_at_instruction(0);
                if (b.cpu.instructions() == stop) {
                    take("a stop every " + std::to_string(every) + " instructions");
                    stop += every;
                }
                if (r == StopReason::BusError || r == StopReason::Halted) {
                    ADD_FAILURE() << "the run stopped: " << b.cpu.bus_error();
                    return;
                }
            }
        };
        for (const Input& input : GetParam().inputs) {
            run_until(input.at);
            input.give(b);
            ++next_input;
        }
        run_until(GetParam().end);
        taking_ = false;
        heard.stop_listening();
        return ending(b, std::move(heard));
    }

    std::unique_ptr<Board> board_;  // the one that took the states
    std::vector<Taken> taken_;
    bool taking_ = true;
};

TEST_P(ResumedRuns, FromAStateTakenAnywhereTheRunIsTheUninterruptedOne) {
    const Ending whole = uninterrupted();
    // About thirty stops, at counts that fall nowhere in particular.
    const Ending stopped = taking_states(whole.instructions / 30 + 7919, 1999);
    expect_same_ending(stopped, whole, {"the start", {}, 0, 0, false, 0, 0, 0}, "the run with a debugger's stops");
    const auto count = [&](const std::string& where) {
        return std::count_if(taken_.begin(), taken_.end(), [&](const Taken& t) { return t.where.find(where) == 0; });
    };
    EXPECT_GE(count("a stop every"), 27);
    EXPECT_GT(count("the tick's entry"), 0);
    EXPECT_GT(std::count_if(taken_.begin(), taken_.end(), [](const Taken& t) { return t.inside_block; }), 10);

    for (const Taken& t : taken_) {
        std::unique_ptr<Board> fresh = booted_kiosk();
        StateArchive archive(t.state);
        fresh->state(archive);
        archive.expect_end();
        Heard heard;
        heard.listen(*fresh);
        go_on(*fresh, GetParam(), t.next_input);
        heard.stop_listening();
        expect_same_ending(ending(*fresh, std::move(heard)), whole, t, "resumed on a fresh board");
    }
    // Latest first, as a debugger going back in its history would.
    for (auto t = taken_.rbegin(); t != taken_.rend(); ++t) {
        StateArchive archive(t->state);
        board_->state(archive);
        archive.expect_end();
        Heard heard;
        heard.listen(*board_);
        go_on(*board_, GetParam(), t->next_input);
        heard.stop_listening();
        expect_same_ending(ending(*board_, std::move(heard)), whole, *t, "resumed on the board that took it");
    }
    RecordProperty("resumed_from", static_cast<int>(taken_.size()));
}

constexpr Time kMs = kTicksPerMs;

// A visitor's start and an administrator's visit: the welcome spoken through a key's bounce,
// the console's key held until the welcome ends, the pictures listed and one hidden, the clock
// set to just before midnight, its carry into the next day.
Scenario administration() {
    auto type = [](const std::string& text) { return [text](Board& b) { b.uart0.send_to_board(text); }; };
    const unsigned c = *Keypad::parse_key("C");
    std::vector<Input> inputs = {
        {1500 * kMs, [](Board& b) { b.keypad.bounce(5, 3 * kMs); }},
        {3000 * kMs, [c](Board& b) { b.keypad.press(c); }},
        {9500 * kMs, [c](Board& b) { b.keypad.release(c); }},
        {9800 * kMs, type("2\n")},
        {10100 * kMs, type("1\n")},
        {10400 * kMs, type("6\n")},
        {10700 * kMs, type("1\n")},
    };
    Time at = 11000 * kMs;
    for (const char* field : {"31\n", "12\n", "26\n", "23\n", "59\n", "58\n"})
        inputs.push_back({at += 150 * kMs, type(field)});
    return {"administration", [](Board&) {}, inputs, 14 * kTicksPerSecond};
}

// The IIS driver playing part of the syllable bank from an odd address, as no caller of it
// should: every sample is a misaligned half-word load, which the processor carries out on the
// host in the middle of its block, while the tick's interrupt draws the clock.
Scenario misaligned_play() {
    return {"misaligned_play",
            [](Board& b) {
                auto call = [&b](const char* name, std::initializer_list<std::uint32_t> args) {
                    begin_host_call(b, b.symbol(name), args);
                    ASSERT_TRUE(finish_host_call(b, kTicksPerSecond)) << name << " did not return";
                };
                constexpr std::uint32_t kIisPolling = 2;
                for (const char* init : {"sys_init", "lcd_init", "uda1341ts_init"}) call(init, {});
                call("iis_init", {kIisPolling});
                call("lcd_on", {});
                call("rtc_open", {b.symbol("isr_tick"), 127});
                // Three seconds of sound, more than the run.
                begin_host_call(b, b.symbol("iis_play"), {kSyllableBank.slot(3) + 45, 4 * 15625 * 3, 0});
            },
            {},
            1200 * kMs};
}

INSTANTIATE_TEST_SUITE_P(Kiosk, ResumedRuns, ::testing::Values(administration(), misaligned_play()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace

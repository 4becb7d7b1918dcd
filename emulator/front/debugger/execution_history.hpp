// The past of a debugged run, for reverse execution: whole-board checkpoints taken while a
// debugger is attached, every input since the oldest one at its place in the run, and
// re-execution from a checkpoint that gives the same inputs at the same places, so that the
// same run is lived again instruction for instruction. While it re-executes, the board's
// outputs (serial bytes, sound) and the input taps (a recorder) hear nothing: they heard it
// all the first time.
//
// Memory: at most kCheckpoints checkpoints of the whole board (each about the size of its
// memories, 10.5 MB), one every kInterval of virtual time in which the processor ran, plus
// the inputs since the oldest.
#pragma once

#include "board/board.hpp"

#include <compare>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace emu {

// A place in the run: instructions executed, and virtual time for the stretches the
// processor sleeps through.
struct RunPosition {
    std::uint64_t instructions = 0;
    Time time = 0;
    auto operator<=>(const RunPosition&) const = default;
};

class ExecutionHistory {
public:
    static constexpr Time kInterval = 500 * kTicksPerMs;  // of virtual time
    static constexpr std::size_t kCheckpoints = 24;      // 12 s of history, 250 MB

    // Follows `board` from now; what was kept of another board is dropped.
    void attach(Board& board);
    void detach();
    void clear();

    RunPosition now() const;
    // While the run goes on with a debugger attached: a checkpoint when one is due.
    void tick();
    // The debugger's writes, as inputs of the run.
    void memory_written(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    void register_written(unsigned n, std::uint32_t value);

    bool empty() const { return checkpoints_.empty(); }
    bool in_past() const { return present_.has_value(); }
    bool replaying() const { return replaying_; }

    // A debugger's stop (breakpoint, watchpoint) met while re-executing, with the reply that
    // reports it; the stub calls this instead of serving.
    void stopped_while_replaying(const std::string& reply);

    // One instruction back. False when there is no history before now (the board is left at
    // the oldest point kept).
    bool step_back();
    // Back to the last breakpoint or watchpoint stop before now: its reply, or nullopt when
    // there is none in the history (the board is left at the oldest point kept).
    std::optional<std::string> continue_back();
    // Forward while in the past: one instruction, or to the next stop before the present
    // (its reply); at the present the run goes on live (nullopt for continue, and the
    // board is at the present).
    void step_forward();
    std::optional<std::string> continue_forward();
    // The board as the live run left it, when the debugger looked back.
    void back_to_present();

private:
    struct Checkpoint {
        RunPosition at;
        std::vector<std::uint8_t> state;
    };
    struct Input {
        RunPosition at;
        std::function<void(Board&)> apply;
    };
    void log(std::function<void(Board&)> apply);
    void restore(const std::vector<std::uint8_t>& state);
    std::vector<std::uint8_t> save() const;
    // Runs from where the board stands to `target`, re-giving the logged inputs; stops at the
    // `hold`-th debugger stop instead when there is one (and returns true).
    bool replay_to(RunPosition target, std::size_t hold = 0);
    void enter_past();
    void quiet(bool on);

    Board* board_ = nullptr;
    std::deque<Checkpoint> checkpoints_;
    std::deque<Input> inputs_;
    Connection keypad_tap_, uart_tap_;
    std::optional<Checkpoint> present_;  // where the live run stands while the debugger looks back
    bool replaying_ = false;
    std::size_t hold_at_ = 0;
    bool held_ = false;
    std::vector<std::pair<RunPosition, std::string>> stops_;  // the stops met, in order
};

}  // namespace emu

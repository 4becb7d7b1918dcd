// The past of a debugged run, for reverse execution: whole-board checkpoints taken while a
// debugger is attached, every input since the oldest one at its place in the run, and
// re-execution from a checkpoint that gives the same inputs at the same places, so that the
// same run is lived again instruction for instruction. While it re-executes, the board's
// outputs (serial bytes, sound, reports) and the input taps (a recorder) hear nothing: they
// heard it all the first time.
//
// The debugger's moves forward go the same way, in the past as in the present: a step is a run
// to the next instruction count, so that a step lives the instruction as the run did (and as
// the run lived again does), interrupts and events where they came.
//
// Memory: at most kCheckpoints checkpoints of the whole board, one every kInterval of virtual
// time, each keeping only the pages that differ from the one before it (the image, the
// pictures and the syllable bank are kept once), and the inputs since the oldest, at most
// kInputBytes of them (more drops the oldest history).
#pragma once

#include "board/board.hpp"

#include <compare>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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
    static constexpr std::size_t kCheckpoints = 24;       // 12 s of history
    static constexpr std::size_t kInputBytes = 8u << 20;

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
    // The history runs the board itself (a move of the debugger's): the debugger's stops met
    // meanwhile are told to it (stopped_while_running), not served.
    bool running() const { return running_; }
    void stopped_while_running(Cpu::DebugStop why, const std::string& reply);
    // The debugger polls while the history runs the board: it looks at `interrupted`.
    void poll();
    // Asked between stretches of a move, and at every poll while one runs: the move is to end
    // (the debugger's Ctrl-C, a signal).
    std::function<bool()> interrupted;

    // How a move ended.
    struct Arrival {
        enum class At {
            Target,       // where it was to go
            Stop,         // at a breakpoint or watchpoint on the way: `reply` says which
            Oldest,       // at the oldest point kept: there is no history before it
            Present,      // a move forward in the past got to the present: the run goes on live
            Interrupted,  // ended by `interrupted` (a move back: where it started)
            Ended,        // the processor cannot go on (a bus error, main returned, nothing to wake it)
        } at;
        std::string reply = {};
        // A move forward that got to the present found the run lived again other than the live
        // one: a fault of the emulator's, shown to the user.
        bool parted = false;
    };
    // One instruction forward, live or in the past.
    Arrival step();
    // One instruction back.
    Arrival step_back();
    // Back to where `instructions` had been executed (the first moment of it), a place before
    // now: Oldest where that is before the oldest checkpoint kept.
    Arrival travel_to(std::uint64_t instructions);
    // Back to the last breakpoint or watchpoint stop before now (`points`: whether any is set;
    // without, straight to the oldest point).
    Arrival continue_back(bool points);
    // Forward while in the past, to the next stop before the present, or to the present.
    Arrival continue_forward();
    // The board as the live run left it, when the debugger looked back.
    void back_to_present();

private:
    // A state of the board in pages, those equal to the previous checkpoint's shared with it.
    struct State {
        std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> pages;
        std::size_t size = 0;
        Cpu::Resumption resumption;
    };
    struct Checkpoint {
        RunPosition at;
        State state;
        std::uint64_t next_input;  // the first input given after it was taken (by number)
    };
    struct Input {
        RunPosition at;
        std::uint64_t number;
        std::size_t bytes;
        std::function<void(Board&)> apply;
    };
    struct Met {
        RunPosition at;
        bool watch_before;  // a watchpoint's stop before the instruction that is to make the access
        std::string reply;
    };
    void log(std::function<void(Board&)> apply, std::size_t bytes);
    State save(const State* like = nullptr) const;
    void restore(const State& state);
    void checkpoint_now();
    void drop_checkpoints_before(std::size_t n);
    // Runs from where the board stands to `target`, re-giving the logged inputs from number
    // `first_input` (by default those after now): the same run as the live one. Stops at the
    // `hold`-th debugger stop instead when there is one (a breakpoint where it starts is gone
    // through when `leave` says so).
    Arrival run_to(RunPosition target, std::size_t hold = 0, bool leave = false,
                   std::optional<std::uint64_t> first_input = std::nullopt);
    Arrival run_from(const Checkpoint& c, RunPosition target, std::size_t hold = 0);
    // The board as it was at `c`, where it then stands (the oldest point kept, for one).
    void stand_at(const Checkpoint& c);
    void enter_past();
    void quiet(bool on);

    Board* board_ = nullptr;
    std::deque<Checkpoint> checkpoints_;
    std::deque<Input> inputs_;
    std::size_t input_bytes_ = 0;
    std::uint64_t next_input_ = 0;
    Connection keypad_tap_, uart_tap_;
    std::optional<Checkpoint> present_;  // where the live run stands while the debugger looks back
    // Standing at a checkpoint put back: the first input given after it was taken, which may
    // have been given at its very place (a checkpoint is taken before the inputs given there).
    std::optional<std::uint64_t> standing_input_;
    bool running_ = false;
    bool interrupt_ = false;
    std::size_t hold_at_ = 0;
    bool held_ = false;
    // The stops the last run_to met (a breakpoint in a polling loop is met again and again):
    // how many, the last, and the last before its target.
    RunPosition target_;
    std::size_t met_ = 0;
    std::optional<Met> last_met_;
    std::size_t last_before_target_ = 0;
    Met before_target_;
    std::function<void(const std::string&)> sink_;  // the board's report sink while quiet
    // The tools that look inside the run (trace, profile, coverage) while quiet: a silent one
    // stands in for them, so that the engine keeps its hook for them and translates nothing again.
    RunObserver* observer_ = nullptr;
    RunObserver silent_;
};

}  // namespace emu

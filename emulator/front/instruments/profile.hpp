// The firmware's profile (--profile FILE): instructions and processor cycles per function of
// the image, exclusive and inclusive, with the call graph, in the callgrind format that
// callgrind_annotate and KCachegrind read.
//
// Calls and returns are told from the blocks the processor runs, without a hook per
// instruction:
//  - a call: the block before ended with BL, or with a jump right after MOV LR, PC (a call
//    through a pointer on the ARM7TDMI), and the next block is not the instruction after it;
//    the return address is that instruction's;
//  - a tail call: a jump without link to the first instruction of another function; it returns
//    where the function that jumped would have;
//  - a return: a block that starts at the return address of a call still open (BX LR,
//    MOV PC, LR, LDM with PC or a pop all get there), which also closes every call opened above
//    it;
//  - an exception entry starts a root of its own (the handler is nobody's callee), ended when
//    the code it interrupted resumes, in the mode it was in; what the handler ran counts in no
//    inclusive cost of the calls it interrupted.
// An instruction's cost goes to the function whose symbol holds its address; iterations of a
// polling loop the idle skip accounted without running go to the loop's function, so the total
// equals the run's instructions. Calls still open when the run ends count with their cost so far.
#pragma once

#include "board/board.hpp"
#include "core/run_observer.hpp"
#include "front/files/debug_lines.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace emu {

class Profile final : public RunObserver {
public:
    // `lines` places functions and calls at their source lines (it may be empty).
    Profile(const ElfImage& image, const DebugLines& lines, std::string command);

    // Profiles `board` (a reset hands over the fresh one: the calls open on the old one end).
    void attach(Board& board);
    void detach();

    std::uint64_t instructions() const { return instructions_; }
    // The profile in the callgrind format; throws std::runtime_error when it cannot be written.
    void write(const std::string& path);

    void block(std::uint32_t pc, std::uint64_t instructions) override;
    void skipped(std::uint32_t pc, std::uint64_t instructions) override;
    void exception(Exception e, std::uint32_t resume, std::uint32_t handler, std::uint32_t from_cpsr) override;

private:
    struct Cost {
        std::uint64_t instructions = 0, cycles = 0;
    };
    struct Frame {
        std::uint32_t function, caller, call_site, return_address;
        Cost at_entry;
    };
    // One root: the main flow, or a handler that interrupted it.
    struct Context {
        std::vector<Frame> frames;
        // What ran in this context, not in the handlers that interrupted it: a call's inclusive
        // cost is its callees', not that of the ticks that came while it ran.
        Cost own;
        bool exception = false;
        std::uint32_t resume = 0, mode = 0;
        bool has_previous = false;  // of a block run in this context
        std::uint32_t previous_last = 0, previous_function = 0;
        bool previous_linked = false;  // it ended with a call's branch
    };
    struct Function {
        std::string name;
        std::uint32_t address;
        Cost self;
    };
    using CallKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;  // caller, call site, callee
    struct Call {
        std::uint64_t count = 0;
        Cost inclusive;
    };

    std::uint32_t function_of(std::uint32_t pc);
    bool ends_with_call(std::uint32_t last) const;
    void charge(std::uint32_t function, std::uint64_t instructions);
    void open_call(Context& c, std::uint32_t callee, std::uint32_t return_address);
    void close_calls(Context& c, std::size_t from);
    static bool open_in(const Context& c, std::uint32_t function);
    void end_context();
    std::string place(std::uint32_t address, std::uint32_t& line) const;

    const ElfImage& image_;
    const DebugLines& lines_;
    std::string command_;
    std::string project_;  // the folder above the image's sources, with its '/'
    Board* board_ = nullptr;
    std::vector<Function> functions_;
    std::unordered_map<std::uint32_t, std::uint32_t> function_at_pc_;
    // Code outside every function, by the start of its label or page: the function counting it.
    std::unordered_map<std::uint32_t, std::uint32_t> code_outside_functions_;
    std::map<CallKey, Call> calls_;
    std::vector<Context> contexts_;
    Cost now_;
    std::uint64_t instructions_ = 0;
};

}  // namespace emu

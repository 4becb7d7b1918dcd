// What the emulated board reports about the firmware: register accesses the chip would refuse
// or that no model implements, misaligned accesses, protocol violations seen by the board's
// devices, fatal bus errors. Each refused access names the register, where it came from (the
// instruction, with its function where the image has symbols) and what happened instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

class StateArchive;

enum class Refusal : std::uint8_t {
    Unimplemented,  // no model answers there (or the model leaves that register out)
    WrongWidth,     // a width the register does not take: refused, a read gives 0
    ReadOnly,       // a write to a read-only register: it has no effect
    WriteOnly,      // a read of a write-only register: it reads 0
    ClockOff,       // the block's clock is gated off: a write is not taken in, a read gives what it held
    NotSetUp,       // memory or a device on a bank the memory controller has not set up for it
};
inline constexpr unsigned kRefusalKinds = static_cast<unsigned>(Refusal::NotSetUp) + 1;
constexpr bool valid_in_state(Refusal r) { return static_cast<unsigned>(r) < kRefusalKinds; }

// Where an access came from.
struct AccessOrigin {
    std::uint32_t pc = 0;
    bool exact = false;     // the instruction itself; otherwise the start of its translated block
    std::string function;   // "isr_tick+0x1c", where the image has symbols
    std::string initiator;  // another bus master ("BDMA0", "the debugger"): no pc
};

struct RefusedAccess {
    Refusal kind;
    std::uint32_t address;
    unsigned size;
    bool write;
    std::uint32_t value;
    std::uint32_t pc;
    std::string register_name;  // empty where no register is
};

class Diagnostics {
public:
    static constexpr std::size_t kKeptAccesses = 16;

    // `widths`: the sizes the register takes (Width bits), for a WrongWidth report; `detail`: the
    // clock that is off ("the IIS clock, CLKCON bit 14") for a ClockOff report, what the chip's
    // settings lack (NotSetUp) or why the part takes no such access.
    void refused(Refusal kind, std::uint32_t address, unsigned size, bool write, std::uint32_t value,
                 std::string_view register_name = {}, unsigned widths = 0, std::string_view detail = {});
    void misaligned(std::uint32_t address, unsigned size, bool write);
    // An instruction at `pc` whose result the architecture leaves unpredictable ran: `what` says
    // which and what the ARM7TDMI does with it, which the board does.
    void unpredictable(std::uint32_t pc, std::string_view what);
    // A device-level problem worth a line on stderr (codec timing, a DMA misprogramming...).
    void warn(const std::string& message);

    std::uint64_t refused_count() const { return refused_count_; }
    std::uint64_t refused_count(Refusal kind) const { return counts_[static_cast<unsigned>(kind)]; }
    std::uint64_t unimplemented_count() const { return refused_count(Refusal::Unimplemented); }
    // The first kKeptAccesses refusals.
    const std::vector<RefusedAccess>& refused_accesses() const { return refused_; }
    std::uint64_t misaligned_count() const { return misaligned_count_; }
    std::uint64_t unpredictable_count() const { return unpredictable_count_; }
    const std::vector<std::string>& warnings() const { return warnings_; }
    // What a snapshot keeps of the run's reports, so that a continued run counts on from them.
    void state(StateArchive& archive);

    // Where an access being made now came from (the instruction and its function, or another
    // bus master): what reports say, and what a trace shows.
    AccessOrigin origin(std::uint32_t address, unsigned size, bool write) const;

    // Where the lines go; stderr by default, silenced in tests that expect them.
    std::function<void(const std::string&)> sink;
    // Finds where a reported access came from; the processor's, set by the board.
    std::function<AccessOrigin(std::uint32_t address, unsigned size, bool write)> locate;
    // The function an instruction's address lies in ("isr_tick+0x1c"), where the image has symbols.
    std::function<std::string(std::uint32_t pc)> function_at;

    // While one lives, the accesses reported come from `name` (a DMA channel, the debugger),
    // not the processor.
    class Initiator {
    public:
        Initiator(Diagnostics& diagnostics, std::string name)
            : diagnostics_(diagnostics), previous_(std::move(diagnostics.initiator_)) {
            diagnostics_.initiator_ = std::move(name);
        }
        ~Initiator() { diagnostics_.initiator_ = std::move(previous_); }
        Initiator(const Initiator&) = delete;
        Initiator& operator=(const Initiator&) = delete;

    private:
        Diagnostics& diagnostics_;
        std::string previous_;
    };

private:
    void emit(const std::string& line);
    std::uint64_t refused_count_ = 0;
    std::uint64_t counts_[kRefusalKinds] = {};
    std::uint64_t misaligned_count_ = 0;
    std::uint64_t unpredictable_count_ = 0;
    std::vector<RefusedAccess> refused_;
    std::vector<std::string> warnings_;
    std::string initiator_;
};

// "pc 0x0C100234 in isr_tick+0x1c", "pc in the block at 0x0C100200", "by BDMA0".
std::string describe(const AccessOrigin& origin);

}  // namespace emu

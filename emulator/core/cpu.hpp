// The ARM7TDMI on Unicorn's ARMv4T model (TI925T core): ARM modes and banked registers,
// exception and IRQ entry done by the host at instruction boundaries, and virtual time
// counted from executed instructions with a cycles-per-instruction model. The few
// instructions whose results differ between the two cores (core/arm7tdmi) are found as the
// engine translates code and performed by the host, as the ARM7TDMI performs them.
#pragma once

#include "address_range.hpp"
#include "arm7tdmi.hpp"
#include "bus.hpp"
#include "diagnostics.hpp"
#include "hook.hpp"
#include "run_observer.hpp"
#include "scheduler.hpp"
#include "state.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct uc_struct;
struct uc_tb;

namespace emu {

// The memories the processor is wired to; the board hands them over, with its device windows.
struct MemoryLayout {
    AddressRange rom;    // read and execute only
    AddressRange sdram;  // the main memory: alignment check and watchpoints look at it
    AddressRange sram;   // the processor's internal memory
};

// Processor modes (CPSR bits 4..0) and flags.
enum Mode : std::uint32_t { kUsr = 0x10, kFiq = 0x11, kIrq = 0x12, kSvc = 0x13, kAbt = 0x17, kUnd = 0x1B, kSys = 0x1F };
// The mode field of a CPSR value names one of the seven processor modes.
constexpr bool valid_mode(std::uint32_t cpsr) {
    switch (cpsr & 0x1F) {
        case kUsr:
        case kFiq:
        case kIrq:
        case kSvc:
        case kAbt:
        case kUnd:
        case kSys: return true;
        default: return false;
    }
}
// The cycles per instruction a run can be given, and the processor clocks the chip's PLL and
// slow mode can make from the board's 8 MHz crystal (virtual time counts cycles of it).
inline constexpr unsigned kMaxCpi = 100;
inline constexpr std::uint64_t kMinClockHz = 100'000, kMaxClockHz = 1'100'000'000;
inline constexpr std::uint32_t kCpsrI = 0x80, kCpsrF = 0x40, kCpsrT = 0x20;
// The registers the current mode sees, numbered as the architecture numbers r0..r14.
enum class Reg : unsigned { R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, Sp, Lr, Spsr = 16 };

struct MmioWindow;

enum class StopReason {
    TimeReached,  // virtual time got to the requested point
    Requested,    // request_stop() (a script condition, a debugger)
    Halted,       // the PC reached the halt address (a host call returned, or main returned)
    Breakpoint,   // the PC reached a breakpoint
    BusError,     // an access outside the memory map: the run cannot go on
};

class Cpu {
public:
    Cpu(Scheduler& scheduler, Bus& bus, Diagnostics& diagnostics, const MemoryLayout& memory);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // Host view of guest memory: nullptr unless [address, address + size) is SDRAM or SRAM.
    std::uint8_t* host_pointer(std::uint32_t address, std::uint32_t size);
    const std::uint8_t* host_pointer(std::uint32_t address, std::uint32_t size) const {
        return const_cast<Cpu*>(this)->host_pointer(address, size);
    }
    // The flash's contents, as the processor reads them.
    std::span<const std::uint8_t> flash() const { return {rom_.get(), memory_.rom.size}; }
    // The same for reading only, the ROM included.
    const std::uint8_t* memory_view(std::uint32_t address, std::uint32_t size) const;
    // The ROM's content (a flash image): `bytes` from its start, the rest erased (0xFF). Throws
    // std::runtime_error if they do not fit. A processor's write to the ROM is reported and has
    // no effect.
    void load_rom(const std::vector<std::uint8_t>& bytes);

    // Whether SDRAM answers the processor. A board booting from reset keeps it closed until its
    // memory controller has set it up: an access while it is closed is reported (a NotSetUp
    // refusal, with `why`) and ends the run as a bus error, because what the processor would
    // read or keep is undefined. The host's own view (host_pointer) is not affected.
    void set_sdram_open(bool open, std::string why = {});
    bool sdram_open() const { return sdram_open_; }
    const std::string& sdram_closed_reason() const { return sdram_closed_reason_; }
    // Accesses in `window` (whole 4 KiB pages) go to the bus.
    void map_devices(const AddressRange& window);

    // Cycles-per-instruction model: every executed instruction costs `cpi` processor cycles.
    // The default 4 stands for the kiosk's case: code and data in the 16-bit SDRAM of bank 6,
    // the cache off (SYSCFG 0), so each 32-bit ARM fetch is two half-word bus accesses on the
    // processor's one bus, plus the pipeline refills after branches and the loads' and stores'
    // own accesses, averaged. Left out: what varies between instructions (LDM/STM length,
    // multiplies, taken branches), SDRAM row misses and refresh, the banks' wait states, the
    // LCD and bridge DMA taking the bus, and faster Thumb fetches or internal SRAM. The
    // narration bench prints how many cycles per instruction the firmware could afford.
    void set_cpi(unsigned cpi);
    unsigned cpi() const { return cpi_; }
    void set_clock_hz(std::uint64_t hz);
    std::uint64_t clock_hz() const { return clock_hz_; }
    // Whether misaligned word and half-word accesses are reported. The processor gives the
    // ARM7TDMI's results for them either way (see core/arm7_unaligned), through the engine's
    // alignment fault, which costs nothing on aligned accesses; an engine without it (Debian's
    // own Unicorn package, unpatched) gives an ARMv6 core's results, and the check then takes a
    // memory hook on SDRAM, which sends every load and store down the engine's slow path.
    void set_alignment_check(bool on);
    bool engine_faults_unaligned() const { return alignment_fault_; }

    std::uint32_t reg(Reg r) const;
    void set_reg(Reg r, std::uint32_t value);
    std::uint32_t pc() const { return pc_; }
    void set_pc(std::uint32_t pc) { pc_ = pc; }
    std::uint32_t cpsr() const;
    void set_cpsr(std::uint32_t cpsr);
    // A register as `mode` sees it (its own r13, r14 and SPSR, and r8..r12 too in FIQ mode;
    // user and system mode share theirs), read or set without disturbing the current mode.
    std::uint32_t banked_reg(Mode mode, Reg r) const;
    void set_banked_reg(Mode mode, Reg r, std::uint32_t value);
    // Banked stack pointer of `mode`, set without disturbing the current mode.
    void set_banked_sp(Mode mode, std::uint32_t sp) { set_banked_reg(mode, Reg::Sp, sp); }

    // Runs until virtual time reaches `until`, or something stops the processor first.
    StopReason run(Time until);
    void request_stop() { stop_requested_ = true; }

    // The interrupt controller's IRQ output. The IRQ is taken at an instruction boundary while
    // the line is high and the CPSR I bit clear.
    void set_irq_line(bool high) { irq_line_ = high; }
    // The FIQ output: taken the same way while the CPSR F bit is clear, before an IRQ.
    void set_fiq_line(bool high) { fiq_line_ = high; }
    // Where the processor goes after IRQ entry: the IRQ vector (0x18) while unconnected; the
    // board connects the interrupt controller's vectored entry, or in a direct start the boot
    // program's jump through the slot of the source being served.
    Hook<std::uint32_t()> irq_dispatch{"the IRQ entry's destination"};
    // Called once when the IRQ handler entered last returns: instructions spent in it.
    Hook<void(std::uint64_t)> irq_returned{"the IRQ return count"};
    // Called at FIQ entry, before the processor goes on to the FIQ's vector: the board connects
    // the interrupt controller, which marks the source it serves.
    Hook<void()> fiq_entered{"the FIQ entry"};
    // Where each exception goes: its vector in ROM (0x04 undefined instruction, 0x08 SWI, 0x0C
    // prefetch abort, 0x10 data abort, 0x1C FIQ) while unconnected; a direct start connects
    // the boot program's jump through each exception's slot.
    Hook<std::uint32_t(Exception)> exception_vector{"the exceptions' destinations"};

    // Takes `e` at the next instruction boundary, as if the instruction there raised it.
    void raise(Exception e) {
        raised(e);
        forced_ = e;
        has_forced_ = true;
        stop_requested_ = true;
    }
    // Every raise, as it is made: for a recorder of the run's inputs.
    Signal<Exception> raised;
    bool exception_pending() const { return has_forced_; }

    void set_halt_address(std::uint32_t address) { halt_address_ = address; }
    // A breakpoint anywhere in a block stops the processor exactly at its address, before the
    // instruction there runs (see "Exact stops" below): a hook on that instruction alone, in
    // the code translated with it, so that a breakpoint in a loop hit again and again costs a
    // stop each time and nothing more. The hook stays when the breakpoint goes (a debugger
    // takes its breakpoints out at every stop and puts them back to go on), so that the code
    // is not translated again each time.
    void add_breakpoint(std::uint32_t address);
    void remove_breakpoint(std::uint32_t address);
    // The next run does not stop at a breakpoint where the processor stands: a debugger goes on
    // from one by running its instruction.
    void leave_breakpoint() { skip_breakpoint_at_ = pc_; }
    // Executes exactly one instruction, virtual time advancing by one instruction and no event
    // run, no IRQ taken: for an instruction the run hands to it (an unpredictable load), and for
    // a test that places an event on a chosen instruction. A run of blocks goes otherwise (see
    // "Exact stops"), so a debugger steps by stopping a run, not with this.
    StopReason step();
    // For a debugger that runs to a point of the run: the run returns with Requested once `n`
    // instructions have been executed in all (0: no such stop), exactly there; and hold_here,
    // from the debugger's callback, makes the run return at once, right where the callback was
    // made.
    void stop_at_instruction(std::uint64_t n) { stop_at_ = n; }
    void hold_here() { hold_ = true; }

    // Exact stops. A block's instructions are counted, and their virtual time passed, as the
    // block starts: a device read in it sees the time at its end, and events and interrupts come
    // between blocks. A stop inside a block (a watchpoint, a breakpoint, stop_at_instruction)
    // changes none of that, so that a debugger's stop changes nothing the run does: the block
    // runs up to the stop with a per-instruction hook; what follows is taken back and runs when
    // the run goes on, as the rest of the block, with the block's time, and no event, interrupt
    // or request to stop comes before it has (the end of a run may: a snapshot holds the time
    // the rest has had). (A breakpoint's hook is on its own instruction;
    // the per-instruction hook is there for the one block that holds a stop at an instruction
    // count, or for every block while a watchpoint is set. A stop between a Thumb BL's halves,
    // which the engine runs as one instruction, has the host perform the first.)
    bool inside_block() const { return time_prepaid_ != 0; }
    // What a run going on from where the processor stopped needs that a snapshot does not hold:
    // the breakpoint or watched instruction it goes on through. For a debugger that keeps states
    // of the run itself and puts one back.
    struct Resumption {
        std::uint32_t leaving_breakpoint = 0xFFFFFFFF, leaving_watch = 0xFFFFFFFF;
    };
    Resumption resumption() const { return {skip_breakpoint_at_, skip_watch_at_}; }
    void resume_as(const Resumption& r) {
        skip_breakpoint_at_ = r.leaving_breakpoint;
        skip_watch_at_ = r.leaving_watch;
    }

    // Data watchpoints on SDRAM. A hit stops the processor right before the instruction that is
    // to make the access, which has not run (as a probe's precise watchpoints do, and as the
    // debugger expects of an ARM core: it steps over the instruction, then shows the values).
    // The instruction's accesses are known exactly there, from its registers; in Thumb code,
    // which this is not done for, the stop comes right after the instruction instead.
    struct Watchpoint {
        std::uint32_t address;
        std::uint32_t length;
        bool on_read;
        bool on_write;
        bool operator==(const Watchpoint&) const = default;
    };
    struct WatchHit {
        std::uint32_t address;
        bool write;
        Watchpoint watchpoint;
    };
    void add_watchpoint(const Watchpoint& w);
    void remove_watchpoint(const Watchpoint& w);
    // The access that stopped the processor last, cleared when it runs again. A Thumb
    // instruction's hit at the end of a block is reported once what is due at that boundary has
    // been done (the events run), before an interrupt is taken there: a run that returns first
    // leaves it to be reported by the next one, unless forget_watch_hit says it has been seen.
    // Once reported, the instruction that is to make the access runs without stopping again.
    const std::optional<WatchHit>& watch_hit() const { return watch_hit_; }
    void forget_watch_hit() { watch_reported_ = true; }

    // Loads from `range` (whole pages of SDRAM, 1 KiB) that find their page missing from the
    // processor's record of the pages it uses (the engine's cache of address translations, its
    // TLB) are reported with their address, without stopping the processor: always the first
    // load from a page after forget_watched_pages(), and besides wherever the engine had dropped
    // the page (at the start of every slice, and when the record is full), which no tool can
    // foresee. So a tool hears of exactly the loads it needs where it knows the order the
    // firmware reads in and forgets at the right moments, and every other load costs what it
    // costs unwatched. Stores are not reported. An empty observer removes it; there is one at a
    // time: setting another while one is set throws, and so does setting one while it runs.
    void watch_first_loads(AddressRange range, std::function<void(std::uint32_t)> observer);
    // Empties the record, also from a device's or the observer's callback while the processor
    // runs: the next load from every page of the watched range is reported.
    void forget_watched_pages();

    // The debugger's hold on the processor (a GDB stub). It is called with the processor at an
    // instruction boundary and virtual time standing still: before every slice (Poll, so that
    // it can see its client's interrupt request), and where a breakpoint or watchpoint is
    // reached or a bus error ends the run. The run goes on when it returns. Without a
    // debugger a breakpoint ends the run instead.
    enum class DebugStop { Poll, Breakpoint, Watchpoint, BusError };
    Hook<void(DebugStop)> debugger{"the debugger's hold on the processor"};

    // Host writes into code that has already run (a debugger loading or patching it) take
    // effect only once its translation is dropped.
    void invalidate_code(std::uint32_t address, std::uint32_t size);

    // Skipping provably idle polling loops (on by default): the loop's iterations are
    // accounted as executed, instruction for instruction, without running them.
    void set_idle_skip(bool on) { idle_skip_ = on; }
    std::uint64_t skipped_instructions() const { return skipped_instructions_; }

    // Where a data access reported during the block running now came from: the instruction
    // that made it, found on this rare path (see core/arm_access), or the block's start.
    AccessOrigin locate_access(std::uint32_t address, unsigned size, bool write) const;

    // The processor's part of a snapshot: the registers of every mode, the memories, the
    // counts of virtual time (with the time already counted for instructions still to run) and
    // the IRQ bookkeeping. It is taken between runs, at an instruction boundary; breakpoints
    // and watchpoints are the debugger's and stay as they are.
    void state(StateArchive& archive);
    // Tools that look inside the run (trace, profile, coverage); nullptr for none.
    void set_observer(RunObserver* observer);
    RunObserver* observer() const { return observer_; }

    std::uint64_t instructions() const { return instructions_; }
    std::uint64_t cycles() const { return cycles_; }
    const std::string& bus_error() const { return bus_error_; }

private:
    static void on_block(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self);
    static void on_new_block(uc_struct* uc, uc_tb* block, uc_tb* previous, void* self);
    static void on_interrupt(uc_struct* uc, std::uint32_t intno, void* self);
    static void on_stepped_instruction(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self);
    static void on_instruction(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self);
    static void on_observed_block(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self);
    static bool on_invalid_memory(uc_struct* uc, int type, std::uint64_t address, int size, std::int64_t value,
                                  void* self);
    static void on_memory(uc_struct* uc, int type, std::uint64_t address, int size, std::int64_t value, void* self);
    static void on_probe_interrupt(uc_struct* uc, std::uint32_t intno, void* self);
    static std::uint64_t on_mmio_read(uc_struct* uc, std::uint64_t offset, unsigned size, void* window);
    static void on_mmio_write(uc_struct* uc, std::uint64_t offset, unsigned size, std::uint64_t value, void* window);

    // The instructions in `bytes` of code: an ARM instruction takes 4, a Thumb one 2 (BL is two
    // Thumb instructions, as the ARM7TDMI executes it); a block is never none.
    static std::uint64_t instructions_in(std::uint32_t bytes, bool thumb) {
        return std::max<std::uint64_t>(1, bytes >> (thumb ? 1 : 2));
    }
    // Whether the block the engine is about to run is Thumb code. The T bit is read only once the
    // engine has translated Thumb code: a firmware all in ARM code pays nothing for it.
    bool in_thumb_block() const { return thumb_translated_ && (cpsr() & kCpsrT); }
    // The block's instructions and their time, once it is known to run.
    void count_block(std::uint32_t pc, std::uint32_t size, std::uint64_t n);  // `n`: its instructions
    void enter(Exception e, std::uint32_t at);  // `at`: the instruction the exception is taken at
    void note_irq_return(std::uint32_t pc);
    // The instructions the host performs (core/arm7tdmi): the engine stops at each of them (its
    // exits), found in every block it translates before the block first runs.
    void look_for_host_instructions(std::uint32_t pc, std::uint32_t size);
    void look_at_first_block();
    Arm7Instruction host_kind_at(std::uint32_t at, std::uint32_t& insn) const;
    void add_new_exits();
    void set_engine_exits(std::optional<std::uint32_t> except = std::nullopt);
    // The engine stopped at the exit `at`: the block hook's duties at that boundary, then the
    // instruction. nullopt: the run goes on.
    std::optional<StopReason> at_host_instruction(std::uint32_t at);
    // Performs the instruction at pc_ as the ARM7TDMI does (counted as one); nullopt once done,
    // or why the run cannot go on.
    std::optional<StopReason> perform_on_host();
    std::uint32_t next_instruction(std::uint32_t at) const { return at + ((cpsr() & kCpsrT) ? 2 : 4); }
    void apply_sdram_gate();
    void refuse_closed_sdram(std::uint32_t address, int size, int type, std::int64_t value);
    void restore_rom();
    void skip_idle_iterations(std::uint32_t pc, std::uint32_t size, std::uint64_t n);
    bool skip_counting_passes(std::uint32_t pc, std::uint32_t size, std::uint64_t n,
                              const std::array<std::uint32_t, 16>& registers);
    // How many passes of an n-instruction loop fit before the next event or the slice's end.
    std::uint64_t passes_before_limit(std::uint64_t n) const;
    void account_skipped(std::uint64_t instructions);
    bool irq_wanted() const;
    bool fiq_wanted() const;
    // Runs the events due now from the block hook; false if the slice must end instead.
    bool run_events_here();
    void update_memory_hook();
    // The watched range as the engine has it while SDRAM is open: readable only through the
    // protection fault.
    void protect_watched_range();
    bool watches(std::uint32_t address, unsigned size) const {
        return watch_observer_ && address < watched_.end() && watched_.base < address + size;
    }
    bool probe_alignment_fault();
    // The load or store that stopped at the alignment fault, carried out on the host; false
    // (with bus_error_ set) where it cannot be.
    bool complete_unaligned();
    std::optional<std::uint32_t> read_for_instruction(std::uint32_t address, unsigned size);
    bool write_for_instruction(std::uint32_t address, std::uint32_t value, unsigned size);
    void check_watchpoints(std::uint32_t address, unsigned size, bool write);
    void invalidate_all_code();
    // The engine's translations of [address, address + size), without forgetting the loops there.
    void drop_translations(std::uint32_t address, std::uint32_t size);
    // First breakpoint in [address, address + size), not counting the one being stepped off.
    std::optional<std::uint32_t> breakpoint_in(std::uint32_t address, std::uint32_t size) const;
    void memory_state(StateArchive& archive, std::uint8_t* memory, const AddressRange& range);
    // The per-instruction hook of exact stops: for every block while a watchpoint is set.
    void update_exact_hook();
    // The watched access the ARM instruction at `at` is about to make, if it is to make one.
    std::optional<WatchHit> watch_ahead(std::uint32_t at) const;

    Scheduler& scheduler_;
    Bus& bus_;
    Diagnostics& diagnostics_;
    uc_struct* uc_ = nullptr;
    MemoryLayout memory_;
    // Zeroed memory from calloc: the system hands over untouched pages, so a run's resident
    // memory and its start-up pay only for the memory the firmware uses.
    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t[], Free> ram_;
    std::unique_ptr<std::uint8_t[], Free> sram_;
    std::unique_ptr<std::uint8_t[]> rom_;
    // Words a refused write reached in the ROM's host memory, put back at the next boundary.
    struct RomWord {
        std::uint32_t offset;
        std::uint32_t bytes;
    };
    std::vector<RomWord> rom_restore_;
    bool sdram_open_ = true;
    bool sdram_mapped_open_ = true;  // as the engine has it mapped now
    bool sdram_gate_pending_ = false;
    bool emulating_ = false;
    std::string sdram_closed_reason_;

    unsigned cpi_ = 4;
    std::uint64_t clock_hz_ = 8'000'000;
    Time ticks_per_instruction_ = 0;
    std::uint64_t instructions_ = 0;
    std::uint64_t cycles_ = 0;

    std::uint32_t pc_ = 0;        // where the processor resumes
    std::uint32_t block_pc_ = 0;  // start of the block executing now (reported for accesses)
    std::uint32_t block_size_ = 0;
    bool thumb_translated_ = false;  // the engine has translated Thumb code (or started in it)
    unsigned device_accesses_in_block_ = 0;
    Time until_ = 0;
    bool ran_in_slice_ = false;
    bool stop_requested_ = false;
    StopReason stop_reason_ = StopReason::TimeReached;
    bool irq_line_ = false, fiq_line_ = false;
    bool has_forced_ = false;
    Exception forced_ = Exception::Undefined;
    bool swi_taken_ = false;
    std::uint32_t swi_return_ = 0;
    bool in_irq_ = false;
    std::uint32_t irq_return_ = 0;
    std::uint64_t irq_entry_instructions_ = 0;
    std::uint32_t halt_address_ = 0xFFFFFFFF;
    std::set<std::uint32_t> breakpoints_;
    std::map<std::uint32_t, std::size_t> breakpoint_hooks_;  // every breakpoint's instruction hook, set once
    bool stepping_ = false;
    unsigned step_instructions_ = 0;  // instructions of the step begun, while stepping
    std::uint32_t skip_breakpoint_at_ = 0xFFFFFFFF;
    std::vector<Watchpoint> watchpoints_;
    std::optional<WatchHit> watch_hit_;
    bool watch_reported_ = false;
    std::uint32_t skip_watch_at_ = 0xFFFFFFFF;  // the instruction of the hit reported, until it has run
    bool thumb_instruction_ = false;            // the instruction running now, while the hook is there
    // Exact stops: the per-instruction hook (for every block, or for the one block at
    // exact_block_ that holds a stop), and the count of the block running now.
    std::size_t exact_hook_ = 0;
    bool exact_everywhere_ = false;
    bool exact_ahead_ = false;    // the block at the PC holds a stop: it runs again with the hook
    bool exact_stopped_ = false;  // a hook has stopped the processor at this instruction
    AddressRange exact_block_{};
    std::uint64_t block_first_ = 0;    // instructions executed before the block running now
    std::uint64_t block_counted_ = 0;  // and counted for it
    bool rest_of_block_ = false;       // the block running now is such a rest: observers heard of it whole
    std::string bus_error_;
    bool alignment_check_ = true;
    bool alignment_fault_ = false;  // the engine stops at misaligned accesses (SCTLR.A)
    bool fault_pending_ = false;    // it has, at fault_pc_
    bool probe_faulted_ = false;
    std::uint32_t fault_pc_ = 0;
    // Virtual time a block hook counted for instructions that did not run in its block (those
    // after an alignment fault, or after a stop inside it): the blocks that run them do not
    // advance it again. A run can end before they do (its end fell inside the block), so a
    // snapshot holds it.
    Time time_prepaid_ = 0;
    std::size_t memory_hook_ = 0;
    std::uint32_t page_size_ = 0;  // the engine's: its mappings are made of whole pages
    // The range whose first loads are reported, the mapping of its own it has in the engine
    // (kept once made), and the observer.
    AddressRange watched_{};
    AddressRange own_mapping_{};
    std::function<void(std::uint32_t)> watch_observer_;
    bool has_run_ = false;
    std::vector<std::unique_ptr<MmioWindow>> windows_;
    std::set<std::uint32_t> host_exits_;    // where the engine stops for the host
    std::vector<std::uint32_t> new_exits_;  // found in a block just translated
    bool stopped_for_exits_ = false;        // the block hook stops that block before it runs
    bool stopped_by_hook_ = false;          // the last engine run ended in a hook, not at an exit
    bool first_block_looked_at_ = false;    // the engine reports every block it translates but its first

    bool idle_skip_ = true;
    std::uint64_t stop_at_ = 0;
    bool hold_ = false;
    unsigned run_depth_ = 0;  // a debugger's callback runs the processor itself (a step, a replay)
    bool held();              // hold_here was asked (and is now taken)
    std::uint32_t last_block_pc_ = 0xFFFFFFFF;
    unsigned idle_backoff_ = 0;
    bool have_snapshot_ = false;
    bool waited_ = false;  // the backoff of a block known to be busy is behind this repeat
    std::array<std::uint32_t, 16> snapshot_{};
    // What is known of each block seen following itself, by its start and size: whether it
    // writes memory, whether it has been proven idle, how often it turned out busy.
    struct Loop {
        std::uint32_t size = 0;
        bool never = false;  // not code in memory, or too long to be a loop of interest
        bool stores = false;
        bool proven = false;
        std::uint8_t misses = 0;
        // The registers it writes and the CPSR: what two passes in a row are compared by.
        std::uint8_t compared_count = 0;
        std::array<int, 16> compared{};
    };
    std::unordered_map<std::uint32_t, Loop> loops_;
    // The loops met last, by their start: most loops are met again and again, and a lookup in
    // the map costs as much as the block hook's own work.
    struct RecentLoop {
        std::uint32_t pc = 0xFFFFFFFF;
        Loop* loop = nullptr;
    };
    std::array<RecentLoop, 64> recent_loops_{};
    std::uint64_t skipped_instructions_ = 0;
    RunObserver* observer_ = nullptr;
    std::size_t observer_hook_ = 0;
};

}  // namespace emu

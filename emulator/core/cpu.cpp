#include "cpu.hpp"

#include "arm7_unaligned.hpp"
#include "arm7tdmi.hpp"
#include "arm_access.hpp"
#include "arm_decode.hpp"
#include "arm_effects.hpp"
#include "counting_loop.hpp"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace emu {
namespace {

void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
}

// ROM content where no flash image is loaded (a direct start): a permanently undefined
// instruction, so a jump into it ends in the firmware's undefined-instruction handler.
constexpr std::uint32_t kUndefinedInstruction = 0xE7F000F0;
// What an erased flash reads.
constexpr std::uint8_t kErased = 0xFF;
// The engine's number for a data abort in its interrupt hook (2 is a SWI).
constexpr std::uint32_t kDataAbort = 4;

// The ARM exception vectors at the bottom of the ROM.
constexpr std::uint32_t vector_of(Exception e) {
    switch (e) {
        case Exception::Undefined: return 0x04;
        case Exception::SoftwareInterrupt: return 0x08;
        case Exception::PrefetchAbort: return 0x0C;
        case Exception::DataAbort: return 0x10;
        case Exception::Irq: return 0x18;
        case Exception::Fiq: return 0x1C;
    }
    return 0x04;
}

}  // namespace

namespace {

int unicorn_id(Reg r) {
    static constexpr int kIds[17] = {UC_ARM_REG_R0,  UC_ARM_REG_R1,  UC_ARM_REG_R2,  UC_ARM_REG_R3, UC_ARM_REG_R4,
                                     UC_ARM_REG_R5,  UC_ARM_REG_R6,  UC_ARM_REG_R7,  UC_ARM_REG_R8, UC_ARM_REG_R9,
                                     UC_ARM_REG_R10, UC_ARM_REG_R11, UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,
                                     UC_ARM_REG_PC,  UC_ARM_REG_SPSR};
    return kIds[static_cast<unsigned>(r)];
}

std::uint32_t read_unicorn(uc_struct* uc, int id) {
    std::uint32_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
}

void write_unicorn(uc_struct* uc, int id, std::uint32_t value) { uc_reg_write(uc, id, &value); }

// r0..r14 of the current mode, then the CPSR, in one call.
std::array<std::uint32_t, 16> registers_and_cpsr(uc_struct* uc) {
    static const int kIds[16] = {UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,
                                 UC_ARM_REG_R4,  UC_ARM_REG_R5, UC_ARM_REG_R6,  UC_ARM_REG_R7,
                                 UC_ARM_REG_R8,  UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
                                 UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,  UC_ARM_REG_CPSR};
    std::array<std::uint32_t, 16> values{};
    void* pointers[16];
    for (int i = 0; i < 16; ++i) pointers[i] = &values[i];
    uc_reg_read_batch(uc, const_cast<int*>(kIds), pointers, 16);
    return values;
}

}  // namespace

void Cpu::Free::operator()(std::uint8_t* p) const { std::free(p); }

namespace {

std::uint8_t* zeroed(std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

struct MmioWindow {
    Cpu* cpu;
    std::uint32_t base;
    std::uint32_t size;
};

Cpu::Cpu(Scheduler& scheduler, Bus& bus, Diagnostics& diagnostics, const MemoryLayout& memory)
    : scheduler_(scheduler),
      bus_(bus),
      diagnostics_(diagnostics),
      memory_(memory),
      ram_(zeroed(memory.sdram.size)),
      sram_(zeroed(memory.sram.size)),
      rom_(new std::uint8_t[memory.rom.size]) {
    for (std::uint32_t i = 0; i + 4 <= memory.rom.size; i += 4) std::memcpy(&rom_[i], &kUndefinedInstruction, 4);
    check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc_), "uc_open");
    // The engine's translation buffer is left at its default, 1 GiB of address space, resident
    // only where code was translated (about 2 MB for the kiosk) as long as nothing flushes it
    // whole (see invalidate_all_code). Unicorn 2.1.1 can size it, but crashes once a buffer of
    // any size fills and it flushes it from inside a run (measured with 1 and 16 MiB: a chained
    // jump into a flushed block, and the deletion of a code hook that outlived a flush); with
    // the default size, that takes some 500 times the kiosk's code.
    // The only ARMv4T model: it rejects instructions the ARM7TDMI does not have.
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_TI925T), "selecting the ARMv4T model");
    check(uc_mem_map_ptr(uc_, memory.rom.base, memory.rom.size, UC_PROT_READ | UC_PROT_EXEC, rom_.get()),
          "mapping ROM");
    check(uc_mem_map_ptr(uc_, memory.sdram.base, memory.sdram.size, UC_PROT_ALL, ram_.get()), "mapping SDRAM");
    check(uc_mem_map_ptr(uc_, memory.sram.base, memory.sram.size, UC_PROT_ALL, sram_.get()), "mapping internal SRAM");
    check(uc_ctl_get_page_size(uc_, &page_size_), "reading the engine's page size");
    alignment_fault_ = probe_alignment_fault();

    uc_hook hook;
    check(uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Cpu::on_block), this, 1, 0), "block hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Cpu::on_interrupt), this, 1, 0),
          "interrupt hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(&Cpu::on_invalid_memory), this, 1, 0),
          "invalid-memory hook");
    // The engine reports each block it has just translated, before it first runs: the host's
    // instructions in it become exits, where the engine stops instead of running them. With
    // exits on, the engine's `until` has no effect: every run below passes none.
    check(uc_hook_add(uc_, &hook, UC_HOOK_EDGE_GENERATED, reinterpret_cast<void*>(&Cpu::on_new_block), this, 1, 0),
          "translation hook");
    check(uc_ctl_exits_enable(uc_), "the engine's exits");
    set_clock_hz(clock_hz_);
}

// The alignment fault: with SCTLR.A set, the engine built by scripts/unicorn/build stops a
// misaligned word or half-word access before it is made, at its exact instruction, as a data
// abort (its interrupt hook's number 4); the processor model then carries it out as the
// ARM7TDMI does. An engine without the fault (QEMU 5.0 checks SCTLR.A only on M-profile cores)
// is found out by one misaligned load run here, before anything else is translated.
bool Cpu::probe_alignment_fault() {
    uc_arm_cp_reg sctlr{15, 0, 0, 1, 0, 0, 0, 0};  // p15, c1, c0, 0
    check(uc_reg_read(uc_, UC_ARM_REG_CP_REG, &sctlr), "reading the control register");
    sctlr.val |= 2;  // A: alignment fault checking
    check(uc_reg_write(uc_, UC_ARM_REG_CP_REG, &sctlr), "setting the alignment check");
    constexpr std::uint32_t kLoad = 0xE5910000;  // ldr r0, [r1]
    std::uint32_t word;
    std::memcpy(&word, &rom_[0], 4);
    std::memcpy(&rom_[0], &kLoad, 4);
    write_unicorn(uc_, UC_ARM_REG_R1, memory_.sdram.base + 1);
    uc_hook hook;
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Cpu::on_probe_interrupt), this, 1, 0),
          "alignment probe");
    probe_faulted_ = false;
    uc_emu_start(uc_, memory_.rom.base, memory_.rom.base + 4, 0, 0);
    uc_hook_del(uc_, hook);
    std::memcpy(&rom_[0], &word, 4);
    drop_translations(memory_.rom.base, 4);
    for (int r : {UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_PC}) write_unicorn(uc_, r, 0);
    return probe_faulted_;
}

void Cpu::on_probe_interrupt(uc_struct* uc, std::uint32_t intno, void* self) {
    if (intno == kDataAbort) static_cast<Cpu*>(self)->probe_faulted_ = true;
    uc_emu_stop(uc);
}

Cpu::~Cpu() {
    if (uc_) uc_close(uc_);
}

void Cpu::map_devices(const AddressRange& window) {
    constexpr std::uint32_t kPage = 0x1000;  // the engine maps device windows in whole pages
    std::uint32_t base = window.base & ~(kPage - 1);
    std::uint32_t size = (window.end() - base + kPage - 1) & ~(kPage - 1);
    windows_.push_back(std::make_unique<MmioWindow>(MmioWindow{this, base, size}));
    MmioWindow* w = windows_.back().get();
    check(uc_mmio_map(uc_, base, size, reinterpret_cast<uc_cb_mmio_read_t>(&Cpu::on_mmio_read), w,
                      reinterpret_cast<uc_cb_mmio_write_t>(&Cpu::on_mmio_write), w),
          "mapping device registers");
}

std::uint8_t* Cpu::host_pointer(std::uint32_t address, std::uint32_t size) {
    if (memory_.sdram.holds(address, size)) return &ram_[address - memory_.sdram.base];
    if (memory_.sram.holds(address, size)) return &sram_[address - memory_.sram.base];
    return nullptr;
}

const std::uint8_t* Cpu::memory_view(std::uint32_t address, std::uint32_t size) const {
    if (memory_.rom.holds(address, size)) return &rom_[address - memory_.rom.base];
    return host_pointer(address, size);
}

void Cpu::load_rom(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > memory_.rom.size)
        throw std::runtime_error(std::to_string(bytes.size()) + " bytes do not fit in the " +
                                 std::to_string(memory_.rom.size) + "-byte flash");
    std::memcpy(rom_.get(), bytes.data(), bytes.size());
    std::memset(rom_.get() + bytes.size(), kErased, memory_.rom.size - bytes.size());
    rom_restore_.clear();
    if (has_run_) invalidate_code(memory_.rom.base, memory_.rom.size);
}

void Cpu::set_sdram_open(bool open, std::string why) {
    sdram_closed_reason_ = open ? std::string() : std::move(why);
    if (open == sdram_open_) return;  // only why it stays closed changed
    sdram_open_ = open;
    // The engine's mapping changes between runs of it: from inside one (a memory controller's
    // register write) the change waits for the end of the block, except that an access to
    // SDRAM meanwhile finds it open at once (on_invalid_memory).
    if (emulating_) sdram_gate_pending_ = true;
    else apply_sdram_gate();
}

void Cpu::apply_sdram_gate() {
    sdram_gate_pending_ = false;
    if (sdram_open_ == sdram_mapped_open_) return;
    check(uc_mem_protect(uc_, memory_.sdram.base, memory_.sdram.size, sdram_open_ ? UC_PROT_ALL : UC_PROT_NONE),
          "opening or closing SDRAM");
    sdram_mapped_open_ = sdram_open_;
    protect_watched_range();
}

void Cpu::refuse_closed_sdram(std::uint32_t address, int size, int type, std::int64_t value) {
    const bool write = type == UC_MEM_WRITE_PROT, fetch = type == UC_MEM_FETCH_PROT;
    const unsigned bytes = static_cast<unsigned>(size > 0 ? size : 4);
    diagnostics_.refused(Refusal::NotSetUp, address, bytes, write, static_cast<std::uint32_t>(value), "SDRAM", 0,
                         sdram_closed_reason_ + "; the run stops there");
    char text[200];
    std::snprintf(text, sizeof text,
                  "bus error: %s SDRAM at 0x%08x before the memory controller set it up (pc in the block at 0x%08x)",
                  fetch   ? "instruction fetch from"
                  : write ? "write to"
                          : "read of",
                  address, fetch ? address : block_pc_);
    bus_error_ = text;
}

// A store into the ROM has reached its host memory by the time the engine asks: the words it
// changed get their content back before anything runs on.
void Cpu::restore_rom() {
    // Latest first: a word written twice gets the content it had before the first write.
    for (auto w = rom_restore_.rbegin(); w != rom_restore_.rend(); ++w) std::memcpy(&rom_[w->offset], &w->bytes, 4);
    rom_restore_.clear();
}

void Cpu::set_cpi(unsigned cpi) {
    cpi_ = cpi ? cpi : 1;
    set_clock_hz(clock_hz_);
}

void Cpu::set_clock_hz(std::uint64_t hz) {
    clock_hz_ = hz;
    ticks_per_instruction_ = ticks_per_cycle(hz) * cpi_;
}

void Cpu::set_alignment_check(bool on) {
    alignment_check_ = on;
    update_memory_hook();
}

// One data-access hook serves the watchpoints, and the alignment check where the engine has no
// alignment fault. Any memory hook sends every load and store of code translated while it
// exists down the engine's slow path, whatever its range: it is there only while needed, it is
// first added when the processor first runs (so that a board's options decide before anything
// is translated), and code translated with it is dropped once it goes. The engine keeps a
// deleted hook until its run ends: nothing is deleted from inside a run.
void Cpu::update_memory_hook() {
    if (!has_run_) return;
    bool wanted = (alignment_check_ && !alignment_fault_) || !watchpoints_.empty();
    if (wanted && !memory_hook_) {
        uc_hook hook;
        check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Cpu::on_memory),
                          this, memory_.sdram.base, memory_.sdram.end() - 1),
              "memory access hook");
        memory_hook_ = hook;
        invalidate_all_code();  // code translated before the hook existed would not call it
    } else if (!wanted && memory_hook_) {
        uc_hook_del(uc_, memory_hook_);
        memory_hook_ = 0;
        invalidate_all_code();  // code translated with the hook would keep the slow path
    }
}

void Cpu::add_watchpoint(const Watchpoint& w) {
    watchpoints_.push_back(w);
    update_memory_hook();
    update_exact_hook();
}

void Cpu::remove_watchpoint(const Watchpoint& w) {
    std::erase(watchpoints_, w);
    update_memory_hook();
}

// A watchpoint's hit may come from any instruction of any block: while one is set, every block
// is translated with the per-instruction hook, which costs 3 to 5 times the run's speed. Without
// one, only a block that holds a stop gets it, for one run of it. The hook goes only when a run
// that is not a debugger's move to an instruction starts without a watchpoint: a debugger takes
// its watchpoints out at every stop, steps over the instruction of a hit without them, and puts
// them back to go on, and each change of the hook has every block translated again.
void Cpu::update_exact_hook() {
    const bool wanted = !watchpoints_.empty() || (exact_everywhere_ && stop_at_);
    if (wanted == exact_everywhere_) return;
    exact_everywhere_ = wanted;
    if (wanted) {
        uc_hook hook;
        check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Cpu::on_instruction), this, 1, 0),
              "exact-stop hook");
        exact_hook_ = hook;
    } else {
        uc_hook_del(uc_, exact_hook_);
        exact_hook_ = 0;
    }
    invalidate_all_code();  // code translated before would not call the hook, or would keep calling it
}

// The watched range is a memory of its own in the engine, readable only through its protection
// fault. The engine looks at a memory's protection where it fills its record of the pages in
// use, and a load from a page it holds goes straight to memory: with the range unreadable, the
// fault (on_invalid_memory) hears of each load that refills one of its pages and lets it go
// ahead, and no other load is slowed down. A memory hook would send every load and store down
// the engine's slow path, and a device window every access to the range. The mapping of its
// own is made once: mapping memory anew costs the engine work for each of its pages.
void Cpu::watch_first_loads(AddressRange range, std::function<void(std::uint32_t)> observer) {
    if (emulating_) throw std::logic_error("the processor's loads are watched from between its runs");
    if (observer && watch_observer_) throw std::logic_error("the processor's loads are watched twice");
    if (!observer) {
        if (watch_observer_) {
            watch_observer_ = {};
            check(uc_mem_protect(uc_, watched_.base, watched_.size, sdram_mapped_open_ ? UC_PROT_ALL : UC_PROT_NONE),
                  "ending the watch of loads");
            uc_ctl_flush_tlb(uc_);
        }
        watched_ = {};
        return;
    }
    if (!range.size || ((range.base | range.size) & (page_size_ - 1)) || !memory_.sdram.holds(range.base, range.size))
        throw std::logic_error("only whole pages of SDRAM can be watched: " + hex_address(range.base) + ", " +
                               std::to_string(range.size) + " bytes");
    if (own_mapping_.base != range.base || own_mapping_.size != range.size) {
        check(uc_mem_unmap(uc_, range.base, range.size), "unmapping the memory to watch");
        check(uc_mem_map_ptr(uc_, range.base, range.size, sdram_mapped_open_ ? UC_PROT_ALL : UC_PROT_NONE,
                             &ram_[range.base - memory_.sdram.base]),
              "mapping the memory to watch");
        own_mapping_ = range;
    }
    watched_ = range;
    watch_observer_ = std::move(observer);
    protect_watched_range();
}

void Cpu::protect_watched_range() {
    if (!watch_observer_ || !sdram_mapped_open_) return;  // closed, SDRAM refuses every access anyway
    check(uc_mem_protect(uc_, watched_.base, watched_.size, UC_PROT_WRITE | UC_PROT_EXEC), "watching loads");
    forget_watched_pages();
}

void Cpu::forget_watched_pages() { uc_ctl_flush_tlb(uc_); }

void Cpu::drop_translations(std::uint32_t address, std::uint32_t size) {
    uc_ctl_remove_cache(uc_, address, static_cast<std::uint64_t>(address) + size);
}

void Cpu::invalidate_code(std::uint32_t address, std::uint32_t size) {
    drop_translations(address, size);
    loops_.clear();  // what was learnt of the loops there may no longer hold
    recent_loops_.fill({});
}

// The engine's own flush of every translation (uc_ctl_flush_tlb) is never used: in Unicorn
// 2.0.1 the first one writes all of its 1 GiB code buffer, which then stays resident (2.4 s of
// page faults), and every later one costs about 12 ms. Dropping the translations of each
// memory the processor runs from has the same effect at no such cost.
void Cpu::invalidate_all_code() {
    if (!has_run_) return;  // nothing is translated yet
    for (const AddressRange& memory : {memory_.rom, memory_.sdram, memory_.sram})
        invalidate_code(memory.base, memory.size);
}

std::optional<std::uint32_t> Cpu::breakpoint_in(std::uint32_t address, std::uint32_t size) const {
    auto it = breakpoints_.lower_bound(address);
    if (it != breakpoints_.end() && *it == skip_breakpoint_at_) ++it;
    if (it != breakpoints_.end() && *it - address < size) return *it;
    return std::nullopt;
}

void Cpu::add_breakpoint(std::uint32_t address) {
    breakpoints_.insert(address);
    if (breakpoint_hooks_.contains(address)) return;
    uc_hook hook;
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Cpu::on_instruction), this, address, address),
          "breakpoint hook");
    breakpoint_hooks_[address] = hook;
    drop_translations(address, 4);  // code translated before would not call it
}

void Cpu::remove_breakpoint(std::uint32_t address) { breakpoints_.erase(address); }

bool Cpu::held() {
    const bool was = hold_;
    hold_ = false;
    return was;
}

std::uint32_t Cpu::reg(Reg r) const { return read_unicorn(uc_, unicorn_id(r)); }
void Cpu::set_reg(Reg r, std::uint32_t value) { write_unicorn(uc_, unicorn_id(r), value); }

std::uint32_t Cpu::cpsr() const { return read_unicorn(uc_, UC_ARM_REG_CPSR); }
void Cpu::set_cpsr(std::uint32_t cpsr) { write_unicorn(uc_, UC_ARM_REG_CPSR, cpsr); }

// The engine keeps only the current mode's registers at hand: a look into another bank passes
// through that mode and back, which changes nothing else.
std::uint32_t Cpu::banked_reg(Mode mode, Reg r) const {
    const std::uint32_t saved = cpsr();
    write_unicorn(uc_, UC_ARM_REG_CPSR, (saved & ~0x1Fu) | mode);
    const std::uint32_t value = reg(r);
    write_unicorn(uc_, UC_ARM_REG_CPSR, saved);
    return value;
}

void Cpu::set_banked_reg(Mode mode, Reg r, std::uint32_t value) {
    const std::uint32_t saved = cpsr();
    set_cpsr((saved & ~0x1Fu) | mode);
    set_reg(r, value);
    set_cpsr(saved);
}

bool Cpu::irq_wanted() const { return irq_line_ && !(cpsr() & kCpsrI); }
bool Cpu::fiq_wanted() const { return fiq_line_ && !(cpsr() & kCpsrF); }

void Cpu::enter(Exception e, std::uint32_t at) {
    last_block_pc_ = 0xFFFFFFFF;
    std::uint32_t old = cpsr();
    std::uint32_t mode = kUnd, lr = at + 4, mask = kCpsrI;
    switch (e) {
        case Exception::Undefined: mode = kUnd; break;
        case Exception::SoftwareInterrupt: mode = kSvc; break;
        case Exception::PrefetchAbort: mode = kAbt; break;
        case Exception::DataAbort:
            mode = kAbt;
            lr = at + 8;
            break;
        case Exception::Irq: mode = kIrq; break;
        case Exception::Fiq:
            mode = kFiq;
            mask |= kCpsrF;
            break;
    }
    set_cpsr((old & ~(0x1Fu | kCpsrT)) | mode | mask);
    set_reg(Reg::Spsr, old);
    set_reg(Reg::Lr, lr);
    if (e == Exception::Irq) {
        in_irq_ = true;
        irq_return_ = at;
        irq_entry_instructions_ = instructions_;
        pc_ = irq_dispatch.connected() ? irq_dispatch() : vector_of(e);
    } else {
        if (e == Exception::Fiq) fiq_entered();
        pc_ = exception_vector.connected() ? exception_vector(e) : vector_of(e);
    }
    if (observer_) {
        // Where the handler goes back to: the instruction after a SWI or an undefined one, the
        // interrupted or aborted one otherwise.
        const bool past = e == Exception::SoftwareInterrupt || e == Exception::Undefined;
        observer_->exception(e, past ? at + 4 : at, pc_, old);
    }
}

StopReason Cpu::run(Time until) {
    if (!has_run_) {
        has_run_ = true;
        update_memory_hook();
    }
    if (exact_everywhere_ && watchpoints_.empty()) update_exact_hook();
    // A run made from the debugger's callback inside another one leaves that one's slice as it was.
    struct Slice {
        Cpu& cpu;
        Time until;
        bool ran, stop;
        ~Slice() {
            if (--cpu.run_depth_ == 0) return;
            cpu.until_ = until;
            cpu.ran_in_slice_ = ran;
            cpu.stop_requested_ = stop;
        }
    } slice{*this, until_, ran_in_slice_, stop_requested_};
    ++run_depth_;
    last_block_pc_ = 0xFFFFFFFF;  // device state may have changed while the processor was stopped
    until_ = until;
    ran_in_slice_ = false;
    stop_requested_ = false;
    if (has_forced_) {
        has_forced_ = false;
        enter(forced_, pc_);
    }
    for (;;) {
        if (stop_at_ && instructions_ >= stop_at_) return StopReason::Requested;
        if (watch_hit_ && !watch_reported_) {
            watch_reported_ = true;
            skip_watch_at_ = pc_;  // the instruction that is to make the access runs on
            if (debugger.connected()) {
                debugger(DebugStop::Watchpoint);
                leave_breakpoint();
                if (held()) return StopReason::Requested;
            }
        }
        if (debugger.connected()) {
            // The debugger looks in with the events due here run, as they are between slices.
            if (!inside_block() && ran_in_slice_ && scheduler_.now() >= std::min(until_, scheduler_.next_due()))
                return StopReason::TimeReached;
            debugger(DebugStop::Poll);
            if (held()) return StopReason::Requested;
        }
        if (!inside_block()) {
            if (fiq_wanted()) enter(Exception::Fiq, pc_);
            else if (irq_wanted()) enter(Exception::Irq, pc_);
        }
        stop_reason_ = StopReason::TimeReached;
        swi_taken_ = false;
        fault_pending_ = false;
        watch_hit_.reset();
        watch_reported_ = false;
        exact_stopped_ = false;
        apply_sdram_gate();
        if (!first_block_looked_at_) look_at_first_block();
        std::uint32_t start = pc_ | ((cpsr() & kCpsrT) ? 1u : 0u);
        if (start & 1) thumb_translated_ = true;  // its first block may have been translated unseen
        // The block that holds a stop runs again with the per-instruction hook, translated afresh
        // with it, and once more without it afterwards.
        uc_hook one_block = 0;
        if (exact_ahead_) {
            exact_ahead_ = false;
            check(uc_hook_add(uc_, &one_block, UC_HOOK_CODE, reinterpret_cast<void*>(&Cpu::on_instruction), this,
                              exact_block_.base, exact_block_.end() - 1),
                  "exact-stop hook");
            exact_hook_ = one_block;
            drop_translations(exact_block_.base, exact_block_.size);
        }
        stopped_by_hook_ = false;
        emulating_ = true;
        uc_err err = uc_emu_start(uc_, start, 0xFFFFFFFFu, 0, 0);
        emulating_ = false;
        if (one_block) {
            uc_hook_del(uc_, one_block);
            exact_hook_ = 0;
            drop_translations(exact_block_.base, exact_block_.size);
        }
        restore_rom();
        if (!new_exits_.empty()) add_new_exits();
        if (stopped_for_exits_) {
            stopped_for_exits_ = false;
            stop_requested_ = false;
            // The block that held them is translated again, up to the first of them.
            if (err == UC_ERR_OK && stop_reason_ == StopReason::Requested) continue;
        }
        if (err == UC_ERR_OK && fault_pending_) {
            if (!complete_unaligned()) {
                if (debugger.connected()) debugger(DebugStop::BusError);
                return StopReason::BusError;
            }
            continue;  // a Thumb instruction's watched access is reported at the loop's top
        }
        if (err == UC_ERR_OK && !stopped_by_hook_ && !swi_taken_) {  // at one of the engine's exits
            if (std::optional<StopReason> r = at_host_instruction(read_unicorn(uc_, UC_ARM_REG_PC))) return *r;
            continue;
        }
        if (err == UC_ERR_OK) {
            if (swi_taken_) {
                enter(Exception::SoftwareInterrupt, swi_return_ - 4);
                continue;
            }
            if (exact_ahead_) continue;
            if (stop_reason_ == StopReason::Breakpoint && debugger.connected()) {
                debugger(DebugStop::Breakpoint);
                leave_breakpoint();  // going on from here must not stop at once again
                if (held()) return StopReason::Requested;
                continue;
            }
            // Stopped for a watchpoint's hit (reported at the loop's top), only to take an IRQ or
            // FIQ, or to apply the SDRAM's gate: the run goes on, unless its slice is over (inside a
            // block, only the run's end is: the events due wait for the block's end).
            if (stop_reason_ == StopReason::TimeReached) {
                const bool over =
                    scheduler_.now() >= until_ || (!inside_block() && scheduler_.now() >= scheduler_.next_due());
                if ((watch_hit_ && !watch_reported_) || (!over && (!stop_requested_ || inside_block()))) continue;
            }
            if (stop_requested_ && stop_reason_ == StopReason::TimeReached) stop_reason_ = StopReason::Requested;
            stop_requested_ = false;
            return stop_reason_;
        }
        if (err == UC_ERR_INSN_INVALID) {
            enter(Exception::Undefined, read_unicorn(uc_, UC_ARM_REG_PC));
            continue;
        }
        if (bus_error_.empty()) {
            char text[160];
            std::snprintf(text, sizeof text, "bus error: %s (pc 0x%08x)", uc_strerror(err),
                          read_unicorn(uc_, UC_ARM_REG_PC));
            bus_error_ = text;
        }
        pc_ = read_unicorn(uc_, UC_ARM_REG_PC);
        if (debugger.connected()) debugger(DebugStop::BusError);
        return StopReason::BusError;
    }
}

StopReason Cpu::step() {
    if (!has_run_) {
        has_run_ = true;
        update_memory_hook();
    }
    last_block_pc_ = 0xFFFFFFFF;
    // An instruction the host performs is performed here, and so is the first half of a Thumb
    // BL; an unpredictable load is reported and run by the engine, with its exit lifted for the
    // step.
    std::uint32_t insn = 0;
    const Arm7Instruction kind = host_kind_at(pc_, insn);
    if (kind == Arm7Instruction::Coprocessor || kind == Arm7Instruction::Store || kind == Arm7Instruction::Never ||
        ((cpsr() & kCpsrT) && is_thumb_bl_first_half(static_cast<std::uint16_t>(insn)))) {
        watch_hit_.reset();
        if (std::optional<StopReason> r = perform_on_host()) return *r;
        return StopReason::Requested;
    }
    const bool lifted = host_exits_.contains(pc_);
    if (kind == Arm7Instruction::UnpredictableLoad) {
        if (const std::string what = unpredictable_load(insn, cpsr()); !what.empty())
            diagnostics_.unpredictable(pc_, what);
        if (lifted) {
            set_engine_exits(pc_);
            drop_translations(pc_, 4);
        }
    }
    const std::uint32_t stepped_from = pc_;
    stepping_ = true;
    step_instructions_ = 0;
    stop_reason_ = StopReason::TimeReached;
    swi_taken_ = false;
    fault_pending_ = false;
    watch_hit_.reset();
    watch_reported_ = false;
    skip_breakpoint_at_ = pc_;
    std::uint32_t start = pc_ | ((cpsr() & kCpsrT) ? 1u : 0u);
    // One instruction: a code hook stops the processor at the second instruction of the block
    // and the block hook at the next block's start. The engine's own instruction count is not
    // used: a normal run after it flushes every translation (see invalidate_all_code). The
    // block at the PC is translated afresh, with the code hook, and again after the step
    // without it, so that normal runs do not pay for the hook.
    uc_hook hook;
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Cpu::on_stepped_instruction), this, 1, 0),
          "single-step hook");
    drop_translations(pc_, 4);
    apply_sdram_gate();
    stopped_by_hook_ = false;
    emulating_ = true;
    uc_err err = uc_emu_start(uc_, start, 0xFFFFFFFFu, 0, 0);
    emulating_ = false;
    first_block_looked_at_ = true;
    restore_rom();
    uc_hook_del(uc_, hook);
    drop_translations(start & ~1u, 4);
    stepping_ = false;
    skip_breakpoint_at_ = 0xFFFFFFFF;
    if (lifted) {
        set_engine_exits();
        drop_translations(stepped_from, 4);
    }
    if (!new_exits_.empty()) add_new_exits();
    // Stopped at an exit, the next instruction being one the host performs.
    if (err == UC_ERR_OK && !stopped_by_hook_ && !swi_taken_) pc_ = read_unicorn(uc_, UC_ARM_REG_PC);
    if (err == UC_ERR_INSN_INVALID) {
        enter(Exception::Undefined, read_unicorn(uc_, UC_ARM_REG_PC));
        return StopReason::Requested;
    }
    if (err != UC_ERR_OK) {
        pc_ = read_unicorn(uc_, UC_ARM_REG_PC);
        return StopReason::BusError;
    }
    if (fault_pending_) return complete_unaligned() ? StopReason::Requested : StopReason::BusError;
    if (swi_taken_) {
        enter(Exception::SoftwareInterrupt, swi_return_ - 4);
        return StopReason::Requested;
    }
    drop_translations(pc_, 4);  // the block it stopped in may have been translated with the hook
    return stop_reason_ == StopReason::TimeReached ? StopReason::Requested : stop_reason_;
}

namespace {

// The backoff before a block that turned out busy `misses` times is looked at again.
unsigned busy_backoff(unsigned misses) { return 32u << std::min(misses, 7u); }

// Blocks longer than this are never idle loops worth analysing.
constexpr std::uint32_t kLongestLoop = 16 * 4;

}  // namespace

std::uint64_t Cpu::passes_before_limit(std::uint64_t n) const {
    const Time now = scheduler_.now(), d = n * ticks_per_instruction_;
    const Time limit = std::min({until_, scheduler_.next_due(), now + (Time{1} << 60)});
    const std::uint64_t passes = limit <= now ? 0 : (limit - now + d - 1) / d;
    // A debugger's stop at an instruction count is run to, not skipped over.
    if (stop_at_) return std::min(passes, stop_at_ > instructions_ ? (stop_at_ - instructions_) / n : 0);
    return passes;
}

void Cpu::account_skipped(std::uint64_t instructions) {
    ran_in_slice_ = true;
    instructions_ += instructions;
    cycles_ += instructions * cpi_;
    skipped_instructions_ += instructions;
    scheduler_.advance(instructions * ticks_per_instruction_);
    if (observer_) [[unlikely]]
        observer_->skipped(last_block_pc_, instructions);  // the loop's start
}

// A loop that only counts (see core/counting_loop) is run to just before its last pass, or to
// the next event: its registers, the flags and the counters it stores are set to what its
// passes would have left. A loop on watched memory is run: its loads reach the engine as
// they would unwatched, and the watch hears of them as it would.
bool Cpu::skip_counting_passes(std::uint32_t pc, std::uint32_t size, std::uint64_t n,
                               const std::array<std::uint32_t, 16>& registers) {
    std::array<std::uint32_t, kLongestLoop / 4> words{};
    const std::uint8_t* code = memory_view(pc, size);
    if (!code || size > kLongestLoop) return false;
    std::memcpy(words.data(), code, size);
    const std::optional<CountingLoop> loop = analyse_counting_loop(
        pc, std::span(words.data(), size / 4), registers, [this](std::uint32_t a) -> std::optional<std::uint32_t> {
            const std::uint8_t* p = memory_view(a, 4);
            if (!p || (!sdram_open_ && memory_.sdram.holds(a, 4))) return std::nullopt;  // each access refused
            std::uint32_t w;
            std::memcpy(&w, p, 4);
            return w;
        });
    if (!loop) return false;
    for (unsigned s = 0; s < loop->slots; ++s) {
        const std::uint32_t a = loop->address[s];
        if (loop->stored[s] && !host_pointer(a, 4)) return false;  // a write to the ROM is reported
        if (watches(a, 4)) return false;
        for (const Watchpoint& w : watchpoints_)
            if (a < std::uint64_t{w.address} + w.length && w.address < a + 4u) return false;
    }
    const std::uint64_t m = std::min(loop->passes, passes_before_limit(n));
    if (m == 0) return true;
    for (unsigned r = 0; r < 15; ++r)
        if (loop->step[r]) set_reg(static_cast<Reg>(r), loop->value(r, m));
    for (unsigned s = 0; s < loop->slots; ++s)
        if (loop->stored[s]) {
            const std::uint32_t w = loop->value(15 + s, m);
            std::memcpy(host_pointer(loop->address[s], 4), &w, 4);
        }
    write_unicorn(uc_, UC_ARM_REG_APSR_NZCV, loop->cpsr_at(m) & 0xF0000000u);
    account_skipped(m * n);
    return true;
}

// A block that follows itself, writes no memory, starts two passes in a row with the same
// registers and reads only device registers that cannot change before time T spins identically
// until the next event or T; a block that only counts is as predictable. Their passes up to
// then are accounted without being run: the firmware observes exactly what it would have, at
// the same virtual times. Blocks proven idle once are compared on their first repeat after that;
// blocks that turned out busy are looked at less and less often.
void Cpu::skip_idle_iterations(std::uint32_t pc, std::uint32_t size, std::uint64_t n) {
    RecentLoop& recent = recent_loops_[pc >> 2 & (recent_loops_.size() - 1)];
    if (recent.pc != pc) recent = {pc, &loops_[pc]};  // the map's nodes stay where they are
    Loop& loop = *recent.loop;
    if (loop.size != size) {
        loop = Loop{size};
        const std::uint8_t* code = memory_view(pc, size);
        if (!code || size < 4 || size > kLongestLoop) {
            loop.never = true;
        } else {
            std::uint16_t written = 0;
            for (std::uint32_t i = 0; i + 4 <= size; i += 4) {
                std::uint32_t insn;
                std::memcpy(&insn, code + i, 4);
                if (writes_memory(insn)) loop.stores = true;
                written |= registers_written(insn);
            }
            // Registers the block does not write cannot differ from one pass to the next.
            for (unsigned r = 0; r < 15; ++r)
                if (written >> r & 1) loop.compared[loop.compared_count++] = unicorn_id(static_cast<Reg>(r));
            loop.compared[loop.compared_count++] = UC_ARM_REG_CPSR;
        }
    }
    const auto give_up = [&] {
        if (loop.misses < 255) ++loop.misses;
        have_snapshot_ = false;
        waited_ = true;
        idle_backoff_ = busy_backoff(loop.misses);
    };
    if (loop.never) {
        idle_backoff_ = 1u << 30;
        return;
    }
    if (!have_snapshot_ && loop.misses && !loop.proven && !waited_) {  // busy before: wait first
        waited_ = true;
        idle_backoff_ = busy_backoff(loop.misses);
        return;
    }
    if (loop.stores) {
        if (skip_counting_passes(pc, size, n, registers_and_cpsr(uc_))) loop.proven = true;
        else give_up();
        return;
    }
    std::array<std::uint32_t, 16> now_regs{};
    void* pointers[16];
    for (unsigned i = 0; i < loop.compared_count; ++i) pointers[i] = &now_regs[i];
    uc_reg_read_batch(uc_, loop.compared.data(), pointers, static_cast<int>(loop.compared_count));
    if (!have_snapshot_) {
        snapshot_ = now_regs;
        have_snapshot_ = true;
        return;
    }
    if (now_regs != snapshot_ || (now_regs[loop.compared_count - 1] & kCpsrT)) {
        if (skip_counting_passes(pc, size, n, registers_and_cpsr(uc_))) loop.proven = true;
        else give_up();
        return;
    }
    loop.proven = true;
    loop.misses = 0;
    const Time now = scheduler_.now(), d = n * ticks_per_instruction_;
    const Time stable = bus_.reads_stable_until();
    if (stable <= now + d) return;
    std::uint64_t m = passes_before_limit(n);
    if (stable != kNever) m = std::min<std::uint64_t>(m, (stable - now + d - 1) / d - 1);  // reads before T
    if (m) account_skipped(m * n);
}

inline void Cpu::count_block(std::uint32_t pc, std::uint32_t size, std::uint64_t n) {
    skip_breakpoint_at_ = 0xFFFFFFFF;
    if (pc != skip_watch_at_) skip_watch_at_ = 0xFFFFFFFF;
    ran_in_slice_ = true;
    block_first_ = instructions_;
    block_counted_ = n;
    instructions_ += n;
    cycles_ += n * cpi_;
    Time d = n * ticks_per_instruction_;
    rest_of_block_ = time_prepaid_ != 0;
    if (time_prepaid_) [[unlikely]] {
        const Time paid = std::min(d, time_prepaid_);
        d -= paid;
        time_prepaid_ -= paid;
    }
    scheduler_.advance(d);
    block_pc_ = pc;
    block_size_ = size;
    device_accesses_in_block_ = 0;
    bus_.begin_block();
}

void Cpu::on_block(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self) {
    Cpu& c = *static_cast<Cpu*>(self);
    auto pc = static_cast<std::uint32_t>(address);
    const bool thumb = c.in_thumb_block();
    const std::uint64_t n = c.stepping_ ? 1 : instructions_in(size, thumb);
    // The common case costs what counting costs: nothing asks for attention (see below, where
    // each of these is looked at), the slice goes on, and the block is new or a repeat of
    // itself still in its backoff. It decides exactly what the full path below would.
    if (c.rom_restore_.empty() && !c.in_irq_ && c.breakpoints_.empty() && !c.stepping_ && !c.watch_hit_ &&
        !c.exact_everywhere_ && !c.stop_requested_ && !c.irq_line_ && !c.fiq_line_ && !c.sdram_gate_pending_ &&
        !c.stop_at_ && pc != c.halt_address_ && c.scheduler_.now() < std::min(c.until_, c.scheduler_.next_due()))
        [[likely]] {
        if (pc != c.last_block_pc_) {
            c.last_block_pc_ = pc;
            c.have_snapshot_ = false;
            c.waited_ = false;
            c.idle_backoff_ = 0;
            c.count_block(pc, size, n);
            return;
        }
        if (c.idle_backoff_) {
            --c.idle_backoff_;
            c.count_block(pc, size, n);
            return;
        }
    }
    if (!c.rom_restore_.empty()) c.restore_rom();
    if (c.in_irq_) c.note_irq_return(pc);
    // The rest of a block the processor stopped inside runs as part of that block: nothing that
    // comes between blocks comes before it.
    const bool rest = c.time_prepaid_ != 0;
    if (pc != c.last_block_pc_) {  // not a loop of one block (yet)
        c.last_block_pc_ = pc;
        c.have_snapshot_ = false;
        c.waited_ = false;
        c.idle_backoff_ = 0;
    } else if (c.idle_backoff_) {
        --c.idle_backoff_;
    } else if (thumb) {
        c.idle_backoff_ = 1u << 30;  // the loops' analysis reads ARM code: a Thumb loop always runs
    } else if (c.idle_skip_ && !rest && !c.stepping_ && !c.stop_requested_ && !c.watch_hit_ && pc != c.halt_address_ &&
               !c.irq_line_ && !c.fiq_line_ && (c.breakpoints_.empty() || !c.breakpoint_in(pc, size))) {
        c.skip_idle_iterations(pc, size, n);
    }
    bool stop = true;
    if (pc == c.halt_address_) c.stop_reason_ = StopReason::Halted;
    else if (c.stepping_) {
        if (c.breakpoints_.contains(pc) && pc != c.skip_breakpoint_at_) c.stop_reason_ = StopReason::Breakpoint;
        else stop = c.step_instructions_ > 0;  // the step's instruction has run
    } else if (c.stop_requested_ && (!rest || c.stopped_for_exits_)) c.stop_reason_ = StopReason::Requested;
    // Events due before the slice's end run here, at this instruction boundary, as the board
    // would run them between two slices; what they set in motion (an interrupt request, a
    // request to stop) is seen at once below.
    else if (c.ran_in_slice_ && c.scheduler_.now() >= std::min(c.until_, c.scheduler_.next_due()) &&
             (rest ? c.scheduler_.now() >= c.until_ : !c.run_events_here()))  // a run may end in a block
        c.stop_reason_ = StopReason::TimeReached;
    else if (!rest && ((c.irq_line_ && c.irq_wanted()) || (c.fiq_line_ && c.fiq_wanted())))
        c.stop_reason_ = StopReason::TimeReached;
    else if (c.sdram_gate_pending_) c.stop_reason_ = StopReason::TimeReached;  // run() applies it and goes on
    else if (c.watch_hit_) {
    }  // a Thumb instruction at the end of the block before made it: run() reports it
    else if (c.stop_at_ && c.instructions_ >= c.stop_at_)
        c.stop_reason_ = StopReason::Requested;
    else {
        const std::optional<std::uint32_t> breakpoint =
            c.breakpoints_.empty() ? std::nullopt : c.breakpoint_in(pc, size);
        std::optional<WatchHit> ahead;
        if (breakpoint && *breakpoint == pc) {
            c.stop_reason_ = StopReason::Breakpoint;
        } else if (c.exact_everywhere_ && pc != c.skip_watch_at_ && (ahead = c.watch_ahead(pc))) {
            c.watch_hit_ = ahead;  // run() reports it
        } else if (!c.exact_hook_ && c.stop_at_ && c.instructions_ + n > c.stop_at_) {
            c.exact_ahead_ = true;  // the stop is inside: run() runs the block again with the hook
            c.exact_block_ = {pc, size};
        } else {
            stop = false;
        }
    }
    if (stop) {
        c.pc_ = pc;
        c.stopped_by_hook_ = true;
        uc_emu_stop(uc);
        return;
    }
    c.count_block(pc, size, n);
}

bool Cpu::complete_unaligned() {
    fault_pending_ = false;
    const bool thumb = cpsr() & kCpsrT;
    const unsigned length = thumb ? 2 : 4;
    const std::uint32_t at = fault_pc_;
    const std::uint8_t* code = memory_view(at, length);
    std::array<std::uint32_t, 16> now = registers_and_cpsr(uc_);
    std::uint32_t insn = 0;
    if (code) std::memcpy(&insn, code, length);
    // The block's hook counted its instructions after this one (a step counts only its own),
    // which run in a block of their own, as the rest of this one: they are taken back here, and
    // their time by the blocks that run them.
    if (at >= block_pc_ && at + length < block_pc_ + block_size_) {
        const std::uint64_t ran = instructions_in(at + length - block_pc_, thumb);
        if (block_counted_ > ran) {
            const std::uint64_t later = block_counted_ - ran;
            instructions_ -= later;
            cycles_ -= later * cpi_;
            time_prepaid_ += later * ticks_per_instruction_;
            block_counted_ = ran;
        }
    }
    block_pc_ = at;  // what a report of the access names
    block_size_ = length;
    std::array<std::uint32_t, 15> registers;
    std::copy(now.begin(), now.begin() + 15, registers.begin());
    const AlignedMemory memory{
        [this](std::uint32_t a, unsigned size) { return read_for_instruction(a, size); },
        [this](std::uint32_t a, std::uint32_t value, unsigned size) { return write_for_instruction(a, value, size); }};
    const Arm7Step done = execute_unaligned(insn, at, thumb, registers, now[15], memory);
    if (alignment_check_)  // reported with the registers as they were, so that the report finds the instruction
        for (const UnalignedAccess& a : done.misaligned) diagnostics_.misaligned(a.address, a.size, a.write);
    if (!done.done) {
        if (bus_error_.empty()) {
            char text[200];
            std::snprintf(
                text, sizeof text,
                "bus error: a misaligned access by %s 0x%0*x at 0x%08x, %s, which the board does not carry out",
                thumb ? "the Thumb instruction" : "the instruction", thumb ? 4 : 8, insn, at, done.why_not.c_str());
            bus_error_ = text;
        }
        pc_ = at;
        return false;
    }
    static const int kIds[15] = {UC_ARM_REG_R0,  UC_ARM_REG_R1,  UC_ARM_REG_R2,  UC_ARM_REG_R3, UC_ARM_REG_R4,
                                 UC_ARM_REG_R5,  UC_ARM_REG_R6,  UC_ARM_REG_R7,  UC_ARM_REG_R8, UC_ARM_REG_R9,
                                 UC_ARM_REG_R10, UC_ARM_REG_R11, UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR};
    void* values[15];
    for (unsigned r = 0; r < 15; ++r) values[r] = &registers[r];
    uc_reg_write_batch(uc_, const_cast<int*>(kIds), values, 15);
    pc_ = done.next_pc;
    last_block_pc_ = 0xFFFFFFFF;
    return true;
}

// The instruction's accesses go where the engine's would: memory (its watchpoints checked, a
// load from the range whose first loads are watched reported, the SDRAM refused while it is
// closed), the ROM (a store refused), the devices through the bus.
std::optional<std::uint32_t> Cpu::read_for_instruction(std::uint32_t address, unsigned size) {
    std::uint32_t value = 0;
    if (memory_.sdram.holds(address, size)) {
        if (!sdram_open_) {
            refuse_closed_sdram(address, static_cast<int>(size), UC_MEM_READ_PROT, 0);
            return std::nullopt;
        }
        check_watchpoints(address, size, false);
    }
    if (const std::uint8_t* p = memory_view(address, size)) {
        if (watches(address, size)) watch_observer_(address);
        std::memcpy(&value, p, size);
        return value;
    }
    for (const auto& w : windows_)
        if (address - w->base < w->size) {
            ++device_accesses_in_block_;
            return bus_.read(address, size);
        }
    char text[160];
    std::snprintf(text, sizeof text, "bus error: %u-bit read of an unmapped address 0x%08x (pc 0x%08x)", size * 8,
                  address, block_pc_);
    bus_error_ = text;
    return std::nullopt;
}

bool Cpu::write_for_instruction(std::uint32_t address, std::uint32_t value, unsigned size) {
    if (memory_.sdram.holds(address, size)) {
        if (!sdram_open_) {
            refuse_closed_sdram(address, static_cast<int>(size), UC_MEM_WRITE_PROT, value);
            return false;
        }
        check_watchpoints(address, size, true);
    }
    if (std::uint8_t* p = host_pointer(address, size)) {
        std::memcpy(p, &value, size);
        drop_translations(address, size);  // the engine does not see this store: code there is translated again
        return true;
    }
    if (memory_.rom.holds(address, size)) {
        diagnostics_.refused(
            Refusal::ReadOnly, address, size, true, value, "the flash", 0,
            "a flash part takes writes only as its programming commands, which the board does not model");
        return true;
    }
    for (const auto& w : windows_)
        if (address - w->base < w->size) {
            ++device_accesses_in_block_;
            bus_.write(address, value, size);
            return true;
        }
    char text[160];
    std::snprintf(text, sizeof text, "bus error: %u-bit write to an unmapped address 0x%08x (value 0x%x, pc 0x%08x)",
                  size * 8, address, value, block_pc_);
    bus_error_ = text;
    return false;
}

bool Cpu::run_events_here() {
    if (scheduler_.now() >= until_ || debugger.connected()) return false;  // a debugger polls between slices
    scheduler_.run_due();
    last_block_pc_ = 0xFFFFFFFF;  // the devices' state may have changed
    return !stop_requested_;
}

void Cpu::on_stepped_instruction(uc_struct* uc, std::uint64_t address, std::uint32_t, void* self) {
    Cpu& c = *static_cast<Cpu*>(self);
    if (c.step_instructions_++ == 0) return;  // the step's own instruction
    c.pc_ = static_cast<std::uint32_t>(address);
    c.stopped_by_hook_ = true;
    uc_emu_stop(uc);
}

// Before each instruction of a block translated with the exact-stop hook, but its first (the
// block hook has judged that boundary; a stop between the halves of a Thumb BL there it has not):
// the stop that falls here, if one does. The registers are current at this point and the engine
// keeps the PC here, so the run resumes at this very instruction.
void Cpu::on_instruction(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self) {
    Cpu& c = *static_cast<Cpu*>(self);
    auto at = static_cast<std::uint32_t>(address);
    if (c.stepping_ || c.exact_stopped_) return;
    const bool thumb = c.cpsr() & kCpsrT;  // a Thumb BL's halves come here as one of 4 bytes
    c.thumb_instruction_ = thumb;
    if (at != c.skip_watch_at_) c.skip_watch_at_ = 0xFFFFFFFF;  // the reported instruction has run
    std::uint64_t here = c.block_first_ + ((at - c.block_pc_) >> (thumb ? 1 : 2));
    std::optional<WatchHit> ahead;
    if (thumb && size == 4 && c.stop_at_ == here + 1) {
        // The stop falls between the halves: the first is performed here, as the processor
        // runs it, and the run stops at the second.
        std::uint16_t first;
        std::memcpy(&first, c.memory_view(at, 2), 2);
        write_unicorn(uc, UC_ARM_REG_LR, thumb_bl_first_half_lr(first, at));
        at += 2;
        ++here;
        c.stop_reason_ = StopReason::Requested;
    } else if (at == c.block_pc_) return;
    else if (c.watch_hit_) c.stop_reason_ = StopReason::TimeReached;  // the Thumb instruction before made the access
    else if (c.stop_at_ && here >= c.stop_at_) c.stop_reason_ = StopReason::Requested;
    else if (at != c.skip_breakpoint_at_ && c.breakpoints_.contains(at)) c.stop_reason_ = StopReason::Breakpoint;
    else if (c.exact_everywhere_ && !thumb && at != c.skip_watch_at_ && (ahead = c.watch_ahead(at))) {
        c.watch_hit_ = ahead;
        c.stop_reason_ = StopReason::TimeReached;
    } else return;
    const std::uint64_t rest = c.block_first_ + c.block_counted_ - here;
    c.instructions_ -= rest;
    c.cycles_ -= rest * c.cpi_;
    c.time_prepaid_ += rest * c.ticks_per_instruction_;
    c.block_counted_ -= rest;
    c.pc_ = at;
    c.last_block_pc_ = 0xFFFFFFFF;
    c.exact_stopped_ = true;  // the next hook on this instruction, if there is one, has nothing to add
    c.stopped_by_hook_ = true;
    uc_emu_stop(uc);
}

// A second block hook, there only while an observer is: the engine calls the hooks of a block
// in the order they were added and none after one that stopped it, so this one hears of exactly
// the blocks on_block counted, as it counted them, and a run without an observer pays nothing per
// block.
void Cpu::set_observer(RunObserver* observer) {
    observer_ = observer;
    if (observer && !observer_hook_) {
        uc_hook hook;
        check(uc_hook_add(uc_, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Cpu::on_observed_block), this, 1, 0),
              "observer's block hook");
        observer_hook_ = hook;
        invalidate_all_code();  // code translated before the hook existed would not call it
    } else if (!observer && observer_hook_) {
        uc_hook_del(uc_, observer_hook_);
        observer_hook_ = 0;
    }
}

std::optional<Cpu::WatchHit> Cpu::watch_ahead(std::uint32_t at) const {
    const std::uint8_t* code = memory_view(at, 4);
    if (!code) return std::nullopt;
    std::uint32_t insn;
    std::memcpy(&insn, code, 4);
    // Loads and stores only: single, multiple, half-word and signed, swap.
    const std::uint32_t kind = insn >> 25 & 7;
    if (kind != 2 && kind != 3 && kind != 4 && !(kind == 0 && (insn & 0x90) == 0x90)) return std::nullopt;
    const std::array<std::uint32_t, 16> now = registers_and_cpsr(uc_);
    std::array<std::uint32_t, 15> registers;
    std::copy(now.begin(), now.begin() + 15, registers.begin());
    const InstructionAccesses made = accesses_before(insn, at, registers, now[15]);
    for (unsigned i = 0; i < made.count; ++i) {
        const DataAccess& a = made.list[i];
        for (const Watchpoint& w : watchpoints_)
            if ((a.write ? w.on_write : w.on_read) && a.address < std::uint64_t{w.address} + w.length &&
                w.address < std::uint64_t{a.address} + a.size)
                return WatchHit{a.address < w.address ? w.address : a.address, a.write, w};
    }
    return std::nullopt;
}

void Cpu::on_observed_block(uc_struct*, std::uint64_t address, std::uint32_t, void* self) {
    Cpu& c = *static_cast<Cpu*>(self);
    if (c.rest_of_block_) return;  // heard of whole as the block began
    c.observer_->block(static_cast<std::uint32_t>(address), c.block_counted_);
}

void Cpu::note_irq_return(std::uint32_t pc) {
    if (pc == irq_return_ && (cpsr() & 0x1F) != kIrq) {
        in_irq_ = false;
        irq_returned(instructions_ - irq_entry_instructions_);
    }
}

void Cpu::on_new_block(uc_struct*, uc_tb* block, uc_tb*, void* self) {
    static_cast<Cpu*>(self)->look_for_host_instructions(static_cast<std::uint32_t>(block->pc), block->size);
}

Arm7Instruction Cpu::host_kind_at(std::uint32_t at, std::uint32_t& insn) const {
    const bool thumb = cpsr() & kCpsrT;
    const std::uint8_t* code = memory_view(at, thumb ? 2 : 4);
    if (!code) return Arm7Instruction::Ordinary;
    insn = 0;
    std::memcpy(&insn, code, thumb ? 2 : 4);
    return thumb ? classify_thumb(static_cast<std::uint16_t>(insn)) : classify_arm(insn);
}

// A block just translated, before it first runs (in the engine's state for it: the CPSR's T bit
// says ARM or Thumb). Its host instructions become exits; the block hook then stops the block
// before it runs, and it is translated again up to the first of them. During a step the
// step's block is dropped anyway.
void Cpu::look_for_host_instructions(std::uint32_t pc, std::uint32_t size) {
    const unsigned step = (cpsr() & kCpsrT) ? 2 : 4;
    if (step == 2) thumb_translated_ = true;
    bool found = false;
    for (std::uint32_t at = pc; at - pc + step <= size; at += step) {
        std::uint32_t insn = 0;
        if (host_kind_at(at, insn) == Arm7Instruction::Ordinary || host_exits_.contains(at)) continue;
        new_exits_.push_back(at);
        found = true;
    }
    if (found && emulating_ && !stepping_ && !stop_requested_) {
        stop_requested_ = true;
        stopped_for_exits_ = true;
    }
}

// The engine reports every block it translates but the very first of its life (it reports a
// block with the one that ran before it): that one is asked for and looked at here.
void Cpu::look_at_first_block() {
    first_block_looked_at_ = true;
    if (!memory_view(pc_, 4) || (memory_.sdram.contains(pc_) && !sdram_open_)) return;
    uc_tb block{};
    if (uc_ctl_request_cache(uc_, pc_, &block) == UC_ERR_OK) look_for_host_instructions(pc_, block.size);
    if (!new_exits_.empty()) add_new_exits();
}

void Cpu::add_new_exits() {
    host_exits_.insert(new_exits_.begin(), new_exits_.end());
    set_engine_exits();
    for (std::uint32_t at : new_exits_) drop_translations(at, 4);
    new_exits_.clear();
}

void Cpu::set_engine_exits(std::optional<std::uint32_t> except) {
    std::vector<std::uint64_t> exits;
    exits.reserve(host_exits_.size());
    for (std::uint32_t at : host_exits_)
        if (at != except) exits.push_back(at);
    check(uc_ctl_set_exits(uc_, exits.data(), exits.size()), "setting the engine's exits");
}

std::optional<StopReason> Cpu::at_host_instruction(std::uint32_t at) {
    pc_ = at;
    if (!host_exits_.contains(at)) {
        char text[160];
        std::snprintf(text, sizeof text, "bus error: the engine stopped at 0x%08x for no reason the board knows", at);
        bus_error_ = text;
        if (debugger.connected()) debugger(DebugStop::BusError);
        return StopReason::BusError;
    }
    // What the block hook does at the start of a block, at this boundary, in its order.
    if (in_irq_) note_irq_return(at);
    if (at == halt_address_) return StopReason::Halted;
    const auto requested_or = [this](StopReason r) {
        const bool requested = stop_requested_;
        stop_requested_ = false;
        return requested ? StopReason::Requested : r;
    };
    if (!inside_block()) {
        if (stop_requested_) return requested_or(StopReason::Requested);
        if (ran_in_slice_ && scheduler_.now() >= std::min(until_, scheduler_.next_due()) && !run_events_here())
            return requested_or(StopReason::TimeReached);
        if (irq_wanted() || fiq_wanted()) return std::nullopt;  // taken first, with this as the return address
    }
    if (stop_at_ && instructions_ >= stop_at_) return StopReason::Requested;
    if (breakpoints_.contains(at) && skip_breakpoint_at_ != at) {
        if (!debugger.connected()) return StopReason::Breakpoint;
        debugger(DebugStop::Breakpoint);
        skip_breakpoint_at_ = at;  // going on from here performs it
        if (held()) return StopReason::Requested;
        return std::nullopt;
    }
    if (exact_everywhere_ && at != skip_watch_at_) {
        if (std::optional<WatchHit> ahead = watch_ahead(at)) {
            watch_hit_ = ahead;  // reported at the run's loop top, before the instruction is performed
            return std::nullopt;
        }
    }
    std::uint32_t insn = 0;
    const Arm7Instruction kind = host_kind_at(at, insn);
    if (kind == Arm7Instruction::Ordinary) {  // the code there has changed: the engine runs it
        host_exits_.erase(at);
        set_engine_exits();
        drop_translations(at, 4);
        return std::nullopt;
    }
    watch_hit_.reset();
    if (kind == Arm7Instruction::UnpredictableLoad) {
        const StopReason r = step();
        if (r == StopReason::BusError || r == StopReason::Halted) {
            if (r == StopReason::BusError && debugger.connected()) debugger(DebugStop::BusError);
            return r;
        }
    } else if (std::optional<StopReason> r = perform_on_host()) {
        if (debugger.connected()) debugger(DebugStop::BusError);
        return r;
    }
    return std::nullopt;  // a Thumb instruction's watched access is reported at the run's loop top
}

std::optional<StopReason> Cpu::perform_on_host() {
    const std::uint32_t at = pc_;
    const bool thumb = cpsr() & kCpsrT;
    std::uint32_t insn = 0;
    const Arm7Instruction kind = host_kind_at(at, insn);
    // Counted as one instruction, as the block hook counts the engine's (heard of already when
    // it is a Thumb BL's first half in the rest of a block).
    count_block(at, thumb ? 2 : 4, 1);
    last_block_pc_ = 0xFFFFFFFF;
    if (observer_ && !rest_of_block_) observer_->block(at, 1);

    if (kind == Arm7Instruction::Coprocessor) {
        if (condition_passes(insn >> 28, cpsr())) enter(Exception::Undefined, at);
        else pc_ = at + 4;
        return std::nullopt;
    }
    if (kind == Arm7Instruction::Never) {
        diagnostics_.unpredictable(at, kNeverExecuted);
        pc_ = at + 4;
        return std::nullopt;
    }
    if (thumb && is_thumb_bl_first_half(static_cast<std::uint16_t>(insn))) {  // a step's (see step)
        set_reg(Reg::Lr, thumb_bl_first_half_lr(static_cast<std::uint16_t>(insn), at));
        pc_ = at + 2;
        return std::nullopt;
    }
    CoreRegisters regs;
    const std::array<std::uint32_t, 16> now = registers_and_cpsr(uc_);
    std::copy(now.begin(), now.begin() + 15, regs.current.begin());
    regs.cpsr = now[15];
    if (!thumb && stores_user_bank(insn)) {
        set_cpsr((regs.cpsr & ~0x1Fu) | kSys);
        for (unsigned r = 8; r < 15; ++r) regs.user_high[r - 8] = reg(static_cast<Reg>(r));
        set_cpsr(regs.cpsr);
    }
    const Arm7StoreEffect e =
        thumb ? thumb_store(static_cast<std::uint16_t>(insn), at, regs) : arm_store(insn, at, regs);
    if (e.executes) {
        if (!e.unpredictable.empty()) diagnostics_.unpredictable(at, e.unpredictable);
        for (unsigned i = 0; i < e.count; ++i) {
            // The ARM7TDMI's memory interface drops the address bits below the size.
            const Arm7Store& store = e.stores[i];
            const std::uint32_t aligned = store.address & ~(store.size - 1);
            if (aligned != store.address && alignment_check_) diagnostics_.misaligned(store.address, store.size, true);
            if (!write_for_instruction(aligned, store.value, store.size)) return StopReason::BusError;
        }
        if (e.write_back) set_reg(static_cast<Reg>(e.write_back->first), e.write_back->second);
    }
    pc_ = next_instruction(at);
    return std::nullopt;
}

void Cpu::on_interrupt(uc_struct* uc, std::uint32_t intno, void* self) {
    Cpu& c = *static_cast<Cpu*>(self);
    if (intno == 2) {  // SWI: the PC already points past the instruction
        c.swi_taken_ = true;
        c.swi_return_ = read_unicorn(uc, UC_ARM_REG_PC);
        c.pc_ = c.swi_return_;
        uc_emu_stop(uc);
    } else if (intno == kDataAbort && c.alignment_fault_) {  // the PC is the faulting instruction's
        c.fault_pending_ = true;
        c.fault_pc_ = read_unicorn(uc, UC_ARM_REG_PC);
        uc_emu_stop(uc);
    }
}

bool Cpu::on_invalid_memory(uc_struct* uc, int type, std::uint64_t address, int size, std::int64_t value, void* self) {
    Cpu& c = *static_cast<Cpu*>(self);
    const auto a = static_cast<std::uint32_t>(address);
    const bool refused_by_protection =
        type == UC_MEM_READ_PROT || type == UC_MEM_WRITE_PROT || type == UC_MEM_FETCH_PROT;
    if (refused_by_protection && c.memory_.sdram.contains(a)) {
        if (!c.sdram_open_) {
            c.refuse_closed_sdram(a, size, type, value);
            return false;
        }
        if (!c.sdram_mapped_open_) {  // opened by a register write earlier in this block: the access goes ahead
            uc_mem_protect(uc, c.memory_.sdram.base, c.memory_.sdram.size, UC_PROT_ALL);
            c.sdram_mapped_open_ = true;
            c.protect_watched_range();
        }
        if (type == UC_MEM_READ_PROT && c.watches(a, static_cast<unsigned>(size))) c.watch_observer_(a);
        return true;
    }
    if (type == UC_MEM_WRITE_PROT && c.memory_.rom.holds(a, static_cast<std::uint32_t>(size))) {
        // The engine lets a store it was told was handled reach the ROM's memory: its word is
        // kept to be put back.
        const std::uint32_t word = (a - c.memory_.rom.base) & ~3u;
        std::uint32_t bytes;
        std::memcpy(&bytes, &c.rom_[word], 4);
        c.rom_restore_.push_back({word, bytes});
        if ((a & 3u) + static_cast<unsigned>(size) > 4 && word + 4 < c.memory_.rom.size) {
            std::memcpy(&bytes, &c.rom_[word + 4], 4);
            c.rom_restore_.push_back({word + 4, bytes});
        }
        c.diagnostics_.refused(
            Refusal::ReadOnly, a, static_cast<unsigned>(size), true, static_cast<std::uint32_t>(value), "the flash", 0,
            "a flash part takes writes only as its programming commands, which the board does not model");
        return true;
    }
    const char* what = "access";
    switch (type) {
        case UC_MEM_READ_UNMAPPED: what = "read of an unmapped address"; break;
        case UC_MEM_WRITE_UNMAPPED: what = "write to an unmapped address"; break;
        case UC_MEM_FETCH_UNMAPPED: what = "instruction fetch from an unmapped address"; break;
        case UC_MEM_WRITE_PROT: what = "write to ROM"; break;
        case UC_MEM_FETCH_PROT: what = "instruction fetch from a non-executable region"; break;
        default: break;
    }
    char text[200];
    std::snprintf(text, sizeof text, "bus error: %d-bit %s 0x%08llx (value 0x%llx, pc in the block at 0x%08x)",
                  size * 8, what, static_cast<unsigned long long>(address), static_cast<unsigned long long>(value),
                  c.block_pc_);
    c.bus_error_ = text;
    return false;
}

void Cpu::on_memory(uc_struct*, int type, std::uint64_t address, int size, std::int64_t, void* self) {
    Cpu& c = *static_cast<Cpu*>(self);
    auto a = static_cast<std::uint32_t>(address);
    bool write = type == UC_MEM_WRITE;
    if (c.alignment_check_ && !c.alignment_fault_ && size > 1 && (a & static_cast<std::uint32_t>(size - 1)))
        c.diagnostics_.misaligned(a, static_cast<unsigned>(size), write);
    c.check_watchpoints(a, static_cast<unsigned>(size), write);
}

// An ARM instruction's watched accesses are seen before it runs (watch_ahead): a Thumb one's as
// it makes them.
void Cpu::check_watchpoints(std::uint32_t address, unsigned size, bool write) {
    if (watchpoints_.empty() || watch_hit_ || !thumb_instruction_) return;
    for (const Watchpoint& w : watchpoints_)
        if ((write ? w.on_write : w.on_read) && address < std::uint64_t{w.address} + w.length &&
            w.address < std::uint64_t{address} + size) {
            watch_hit_ = WatchHit{address, write, w};
            return;
        }
}

std::uint64_t Cpu::on_mmio_read(uc_struct*, std::uint64_t offset, unsigned size, void* window) {
    auto* w = static_cast<MmioWindow*>(window);
    std::uint32_t value = w->cpu->bus_.read(w->base + static_cast<std::uint32_t>(offset), size);
    ++w->cpu->device_accesses_in_block_;
    return value;
}

void Cpu::on_mmio_write(uc_struct*, std::uint64_t offset, unsigned size, std::uint64_t value, void* window) {
    auto* w = static_cast<MmioWindow*>(window);
    w->cpu->bus_.write(w->base + static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(value), size);
    ++w->cpu->device_accesses_in_block_;
}

AccessOrigin Cpu::locate_access(std::uint32_t address, unsigned size, bool write) const {
    AccessOrigin origin{block_pc_, false, {}, {}};
    const std::uint8_t* code = memory_view(block_pc_, block_size_);
    if (!code) return origin;
    const std::array<std::uint32_t, 16> values = registers_and_cpsr(uc_);
    BlockState block{block_pc_, {code, block_size_}, {}, values[15]};
    std::copy(values.begin(), values.begin() + 15, block.registers.begin());
    // Device accesses reach the bus; memory accesses do not, so only the former are counted.
    const auto is_device = [this](std::uint32_t a) { return !host_pointer(a, 1) && !memory_.rom.contains(a); };
    // A report about a device's address comes from inside its access, which the count has not
    // reached yet; one about memory comes from the memory hook, which keeps no count.
    const std::optional<unsigned> ordinal =
        is_device(address) ? std::optional<unsigned>(device_accesses_in_block_) : std::nullopt;
    if (auto pc = instruction_of(block, {address, size, write}, ordinal, is_device)) {
        origin.pc = *pc;
        origin.exact = true;
    }
    return origin;
}

void Cpu::state(StateArchive& archive) {
    // The registers r8..r14 and the SPSR of each mode's bank, reached by switching to the mode.
    static constexpr Mode kBanks[] = {kSys, kFiq, kIrq, kSvc, kAbt, kUnd};
    struct Bank {
        std::array<std::uint32_t, 7> high;  // r8..r14
        std::uint32_t spsr;
        void state(StateArchive& archive) { archive(high, spsr); }
    };
    std::array<Bank, std::size(kBanks)> banks{};
    std::array<std::uint32_t, 8> low{};  // r0..r7, shared by every mode
    std::uint32_t status = cpsr();
    auto in_each_bank = [&](auto&& visit) {
        for (std::size_t b = 0; b < banks.size(); ++b) {
            set_cpsr((status & ~0x1Fu) | kBanks[b]);
            visit(banks[b], kBanks[b] != kSys);
        }
        set_cpsr(status);
    };
    if (!archive.loading()) {
        in_each_bank([&](Bank& bank, bool has_spsr) {
            for (unsigned r = 0; r < 7; ++r) bank.high[r] = reg(static_cast<Reg>(8 + r));
            bank.spsr = has_spsr ? reg(Reg::Spsr) : 0;
        });
        for (unsigned r = 0; r < 8; ++r) low[r] = reg(static_cast<Reg>(r));
    }
    archive.section("processor", 2, [&] {
        archive(status, low, banks, pc_, instructions_, cycles_, time_prepaid_, cpi_, clock_hz_, irq_line_, fiq_line_,
                has_forced_, forced_, swi_taken_, swi_return_, in_irq_, irq_return_, irq_entry_instructions_,
                skipped_instructions_, sdram_open_, sdram_closed_reason_);
        archive.check(valid_mode(status), "a CPSR of no processor mode");
        archive.check(cpi_ >= 1 && cpi_ <= kMaxCpi, "cycles per instruction out of 1 to " + std::to_string(kMaxCpi));
        archive.check(clock_hz_ >= kMinClockHz && clock_hz_ <= kMaxClockHz,
                      "a processor clock of " + std::to_string(clock_hz_) + " Hz, which no PLL setting gives");
        // Held back for the instructions of one translated block at most, a page of the engine's
        // (1 KB) of them: more would let the processor run for nothing in virtual time.
        archive.check(time_prepaid_ <= 256 * ticks_per_cycle(clock_hz_) * cpi_,
                      "more time held back than the instructions of a block take");
        archive.check(skipped_instructions_ <= instructions_ && irq_entry_instructions_ <= instructions_,
                      "more instructions skipped or at an interrupt's entry than run");
        archive.check(sdram_open_ == sdram_closed_reason_.empty(), "SDRAM closed without a reason, or open with one");
        for (auto [bytes, range] :
             {std::pair{ram_.get(), memory_.sdram}, {sram_.get(), memory_.sram}, {rom_.get(), memory_.rom}})
            memory_state(archive, bytes, range);
    });
    if (!archive.loading()) return;
    in_each_bank([&](Bank& bank, bool has_spsr) {
        for (unsigned r = 0; r < 7; ++r) set_reg(static_cast<Reg>(8 + r), bank.high[r]);
        if (has_spsr) set_reg(Reg::Spsr, bank.spsr);
    });
    for (unsigned r = 0; r < 8; ++r) set_reg(static_cast<Reg>(r), low[r]);
    set_cpi(cpi_);
    apply_sdram_gate();
    last_block_pc_ = 0xFFFFFFFF;
    have_snapshot_ = false;
    loops_.clear();  // what was learnt of the code: the snapshot's code may differ
    recent_loops_ = {};
    watch_hit_.reset();
    exact_ahead_ = false;
}

// A memory as a snapshot holds it. Loading into a processor that has run, only the pages that
// differ are taken, and only their translations dropped: a debugger going back in its history
// restores a board that differs from the one it has in a few pages, and dropping every
// translation made the engine translate all the code again (and, flushed whole, keep its code
// buffer resident).
void Cpu::memory_state(StateArchive& archive, std::uint8_t* memory, const AddressRange& range) {
    if (!archive.loading()) return archive.raw(memory, range.size);
    const std::span<const std::uint8_t> held = archive.view(range.size);
    if (!has_run_) {
        std::memcpy(memory, held.data(), range.size);
        return;
    }
    constexpr std::uint32_t kPage = 1024;  // the engine's pages
    for (std::uint32_t at = 0; at < range.size; at += kPage) {
        const std::uint32_t length = std::min(kPage, range.size - at);
        if (std::memcmp(memory + at, held.data() + at, length) == 0) continue;
        std::memcpy(memory + at, held.data() + at, length);
        drop_translations(range.base + at, length);
    }
}

}  // namespace emu

// What tools that look inside a run (a trace, a profile, coverage) hear from the processor and
// the bus. The processor and the bus hold at most one observer and test for it with one branch,
// so a run that has none goes exactly as fast as one without this interface.
#pragma once

#include <cstdint>
#include <vector>

namespace emu {

class Device;

enum class Exception { Undefined, SoftwareInterrupt, PrefetchAbort, DataAbort, Irq, Fiq };
constexpr bool valid_in_state(Exception e) { return static_cast<unsigned>(e) <= static_cast<unsigned>(Exception::Fiq); }

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // A block of code starting at `pc` is about to run `instructions` instructions (counted
    // into the run's total already): the block's own, or 1 when the debugger steps.
    virtual void block(std::uint32_t pc, std::uint64_t instructions) { (void)pc, (void)instructions; }
    // The idle-loop skip accounted `instructions` of the polling loop at `pc` without running them.
    virtual void skipped(std::uint32_t pc, std::uint64_t instructions) { (void)pc, (void)instructions; }
    // Exception entry: taken at an instruction boundary from `from_cpsr`; the handler starts at
    // `handler`, and returns, if it does, to `resume`.
    virtual void exception(Exception e, std::uint32_t resume, std::uint32_t handler, std::uint32_t from_cpsr) {
        (void)e, (void)resume, (void)handler, (void)from_cpsr;
    }
    // A register access through the bus, as the device answered it (`device` nullptr where no
    // model is mapped); for a read, `value` is what it gave.
    virtual void access(const Device* device, std::uint32_t address, unsigned size, bool write, std::uint32_t value) {
        (void)device, (void)address, (void)size, (void)write, (void)value;
    }
};

// Several observers at once, called in the order they were added.
class RunObservers final : public RunObserver {
public:
    void add(RunObserver* observer) { observers_.push_back(observer); }
    bool empty() const { return observers_.empty(); }
    void block(std::uint32_t pc, std::uint64_t n) override {
        for (RunObserver* o : observers_) o->block(pc, n);
    }
    void skipped(std::uint32_t pc, std::uint64_t n) override {
        for (RunObserver* o : observers_) o->skipped(pc, n);
    }
    void exception(Exception e, std::uint32_t resume, std::uint32_t handler, std::uint32_t from_cpsr) override {
        for (RunObserver* o : observers_) o->exception(e, resume, handler, from_cpsr);
    }
    void access(const Device* device, std::uint32_t address, unsigned size, bool write, std::uint32_t value) override {
        for (RunObserver* o : observers_) o->access(device, address, size, write, value);
    }

private:
    std::vector<RunObserver*> observers_;
};

}  // namespace emu

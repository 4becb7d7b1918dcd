// The run's trace (--trace FILE): one line per event, in fixed columns, so that it greps and
// diffs well: every register access with its virtual time, the instruction that made it and its
// function, the block and register by the tables' names, width, value and decoded fields; every
// interrupt request, service and clear; every exception and change of processor mode.
//
//        TIME(s)  PC        FUNCTION                     EVENT
//     0.000027000 0c1048a4  sys_init+0x30                W32 CLKPWR.PLLCON      0x00038021  SDIV=1 PDIV=2 MDIV=0x38
//     1.429687500 --------  -                            IRQ TICK requested
//     1.429687562 0c100454  iis_play+0x44                EXC irq TICK -> 0c105cc8 isr_tick, from svc
//
// The time is the one the device saw: the processor's virtual time moves a block at a time.
//
// A PC followed by '~' is the start of the block that made the access, where its instruction
// could not be told; a bus master other than the processor shows by name ("by BDMA0"). A mode
// change the firmware makes itself shows at the first block that runs in the new mode.
#pragma once

#include "board/board.hpp"
#include "core/run_observer.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace emu {

class Trace final : public RunObserver {
public:
    // Opens `path` for writing; `blocks` (the tables' block names, any case: "iis", "INTC")
    // limits the register accesses traced to those blocks, empty for all. Throws
    // std::runtime_error when the file cannot be written.
    Trace(const std::string& path, const std::vector<std::string>& blocks);
    ~Trace() override;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Names of `blocks` that no device of `board` has, with the names it has: an empty string
    // when every one is known.
    static std::string unknown_blocks(const Board& board, const std::vector<std::string>& blocks);

    // Traces `board` (a reset hands over the fresh one) until detach.
    void attach(Board& board);
    void detach();
    // `trace on|off`: events are written only while on (the default).
    void set_on(bool on) { on_ = on; }
    bool on() const { return on_; }

    // Flushes and closes the file; throws std::runtime_error if it could not be written.
    void close();
    // "trace: 1234 lines, 98.7 KB in FILE".
    std::string summary() const;
    std::string size() const;  // "1.4 MB", "3.2 KB"

    void block(std::uint32_t pc, std::uint64_t instructions) override;
    void exception(Exception e, std::uint32_t resume, std::uint32_t handler, std::uint32_t from_cpsr) override;
    void access(const Device* device, std::uint32_t address, unsigned size, bool write, std::uint32_t value) override;

private:
    void line(const char* pc, const std::string& function, const std::string& event, std::optional<Time> at = {});
    void sources(const char* what, std::uint32_t bits);

    std::string path_;
    std::FILE* file_ = nullptr;
    std::set<std::string> blocks_;
    std::unordered_set<const Device*> traced_;  // the attached board's devices of those blocks
    Board* board_ = nullptr;
    Connection requested_, cleared_;
    bool on_ = true;
    bool attached_before_ = false;
    std::uint32_t mode_ = 0;
    std::uint64_t lines_ = 0, bytes_ = 0;
    bool failed_ = false;
};

}  // namespace emu

// Memory a run must leave alone, watched by the processor: each read or write the firmware
// makes there is kept with the code that made it, for the test to report. The run goes on
// after a hit, so a test sees everything a faulty run touched, not only the first access.
//
// The processor reports a hit to its debugger hook (without one the hit would go unseen), so
// the watch takes that hook for its lifetime; a breakpoint reached meanwhile is passed to
// `on_breakpoint`.
#pragma once

#include "board/board.hpp"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace boardtest {

class MemoryWatch {
public:
    struct Hit {
        std::uint32_t address;
        bool write;
        std::uint32_t pc;  // the instruction that made the access (in Thumb code, the one after it)
    };

    explicit MemoryWatch(emu::Board& board) : board_(board) {
        board_.cpu.debugger.connect([this](emu::Cpu::DebugStop stop) {
            if (stop == emu::Cpu::DebugStop::Watchpoint && board_.cpu.watch_hit()) {
                const emu::Cpu::WatchHit& h = *board_.cpu.watch_hit();
                hits_.push_back({h.address, h.write, board_.cpu.pc()});
            } else if (stop == emu::Cpu::DebugStop::Breakpoint && on_breakpoint) {
                on_breakpoint(board_.cpu.pc());
            }
        });
    }
    ~MemoryWatch() {
        clear();
        board_.cpu.debugger.disconnect();
    }
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    // [from, to): empty ranges are ignored.
    void forbid_reads(std::uint32_t from, std::uint32_t to) { add({from, to - from, true, false}, from, to); }
    void forbid_writes(std::uint32_t from, std::uint32_t to) { add({from, to - from, false, true}, from, to); }
    void clear() {
        for (const emu::Cpu::Watchpoint& w : watched_) board_.cpu.remove_watchpoint(w);
        watched_.clear();
    }

    const std::vector<Hit>& hits() const { return hits_; }
    // The first few of `hits` (all of them by default), each with the code that ran into it.
    std::string describe() const { return describe(hits_); }
    std::string describe(const std::vector<Hit>& hits) const {
        std::ostringstream out;
        for (std::size_t i = 0; i < hits.size() && i < 8; ++i) {
            const Hit& h = hits[i];
            out << (h.write ? "write" : "read") << " at 0x" << std::hex << h.address << " by "
                << (board_.image() ? board_.image()->describe(h.pc) : "?") << "\n";
        }
        if (hits.size() > 8) out << "... " << std::dec << hits.size() - 8 << " more\n";
        return out.str();
    }

    std::function<void(std::uint32_t pc)> on_breakpoint;

private:
    void add(const emu::Cpu::Watchpoint& w, std::uint32_t from, std::uint32_t to) {
        if (to <= from) return;
        board_.cpu.add_watchpoint(w);
        watched_.push_back(w);
    }

    emu::Board& board_;
    std::vector<emu::Cpu::Watchpoint> watched_;
    std::vector<Hit> hits_;
};

}  // namespace boardtest

/*
 * Entry books a service's latency and remembers its source and starting cycle; the return charges
 * the handler's cost to that source.
 */
#include "board/interrupt_timing.hpp"

namespace emu {

void InterruptTiming::entered(int source, Time now, Time ticks_per_cycle, std::uint64_t cycles) {
    serving_ = source;
    if (source < 0) return;
    const auto n = static_cast<unsigned>(source);
    // Whole cycles only: a request 50 ticks old at 20 ticks per cycle counts under 2.
    ++records_[n].latency_cycles[(now - requested_at_[n]) / ticks_per_cycle];
    serving_since_cycles_ = cycles;
}

void InterruptTiming::returned(std::uint64_t instructions, std::uint64_t cycles) {
    if (serving_ < 0) return;
    Record& r = records_[static_cast<unsigned>(serving_)];
    ++r.count;
    r.total_instructions += instructions;
    if (instructions > r.max_instructions) r.max_instructions = instructions;
    ++r.handler_cycles[cycles - serving_since_cycles_];
    // A further return before the next entry then counts nothing.
    serving_ = -1;
}

}  // namespace emu

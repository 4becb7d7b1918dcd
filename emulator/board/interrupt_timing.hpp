// How the processor served each interrupt source: how many services, the instructions spent in
// the handler from IRQ entry to return, and how many services took each number of processor
// cycles in the handler and of mclk cycles of latency, from the request (the pending bit set)
// to the handler's first instruction. Counts by value stay as small as the values are few,
// however long the run. The board keeps it from the first instruction on, so that the run's
// statistics and the tests that time a handler all read one account; it changes nothing the
// board does.
#pragma once

#include "core/time.hpp"
#include "soc/interrupt_controller.hpp"

#include <array>
#include <cstdint>
#include <map>

namespace emu {

class InterruptTiming {
public:
    struct Record {
        std::uint64_t count = 0;
        std::uint64_t max_instructions = 0;
        std::uint64_t total_instructions = 0;
        std::map<std::uint64_t, std::uint64_t> handler_cycles;  // cycles -> services
        std::map<std::uint64_t, std::uint64_t> latency_cycles;
        template <class Archive>
        void state(Archive& a) {
            a(count, max_instructions, total_instructions, handler_cycles, latency_cycles);
        }
    };
    using Records = std::array<Record, InterruptController::kSources>;

    // `source`'s request reached the controller at `when`.
    void requested(unsigned source, Time when) { requested_at_[source] = when; }
    // The processor takes the IRQ exception to serve `source` (-1: none, the controller not
    // vectoring it), at `now` with `ticks_per_cycle` the length of an mclk cycle, `cycles` into the run.
    void entered(int source, Time now, Time ticks_per_cycle, std::uint64_t cycles);
    // The handler returned after `instructions` of its own, `cycles` into the run.
    void returned(std::uint64_t instructions, std::uint64_t cycles);

    const Records& records() const { return records_; }
    // The source whose handler runs now, or -1.
    int serving() const { return serving_; }

    template <class Archive>
    void state(Archive& a) {
        a(serving_, records_, serving_since_cycles_, requested_at_);
        a.check(serving_ >= -1 && serving_ < static_cast<int>(InterruptController::kSources),
                "a source served that is none");
    }

private:
    int serving_ = -1;
    std::uint64_t serving_since_cycles_ = 0;
    Records records_{};
    std::array<Time, InterruptController::kSources> requested_at_{};
};

}  // namespace emu

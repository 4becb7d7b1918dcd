// The clock against virtual time: the real-time clock against the time since it was last set
// (the first second after a setting may be short, so the two agree within a second), and the
// clock the tick draws on the screen against the real-time clock.
#pragma once

#include "report.hpp"
#include "soak_board.hpp"

#include <cstdint>

namespace soak {

class ClockCheck {
public:
    ClockCheck(SoakBoard& board, Report& report) : board_(board), report_(report) {}
    // The clock was set to `seconds` from 2000 at the run's virtual time `at`.
    void set(std::int64_t seconds, emu::Time at);
    // With `on_screen`, the screen's clock too (once a tick has come since the screen was last
    // cleared or the clock last set).
    void check(bool on_screen = true);

private:
    SoakBoard& board_;
    Report& report_;
    std::int64_t set_to_ = 0;  // seconds from 2000
    emu::Time set_at_ = 0;     // total virtual time then
};

}  // namespace soak

/*
 * Keeps one anchor, a clock reading and the virtual time it was set, and extrapolates from it to
 * judge the real-time clock and, on request, the clock drawn on the screen.
 */
#include "clock_check.hpp"

#include "dates.hpp"

#include <algorithm>
#include <cmath>

namespace soak {

void ClockCheck::set(std::int64_t seconds, emu::Time at) {
    set_to_ = seconds;
    set_at_ = at;
}

void ClockCheck::check(bool on_screen) {
    const std::int64_t clock = seconds_of(board_.board().rtc.counters());
    // Set to 1000 and read 60.5 s later, a clock at 1060 is off by -0.5; the counters hold whole
    // seconds.
    const double expected = static_cast<double>(set_to_) +
                            static_cast<double>(board_.total_time() - set_at_) / static_cast<double>(kSecond);
    const double off = static_cast<double>(clock) - expected;
    report_.tally.max_clock_off = std::max(report_.tally.max_clock_off, std::fabs(off));
    if (std::fabs(off) > 1.05)
        report_.problem("the real-time clock is " + std::to_string(off) + " s off the virtual time");
    if (!on_screen) return;
    // The tick drew the clock less than a second ago: the time then, or a second later.
    const std::vector<std::uint8_t> shown = ScreenBook::cells(board_.frame_buffer());
    ++report_.tally.clock_checks;
    // Subtracting before formatting handles carries: at 12:00:00 the screen may still show
    // 11:59:59.
    if (shown != ScreenBook::clock_cells(time_of_day(clock)) &&
        shown != ScreenBook::clock_cells(time_of_day(clock - 1)))
        report_.problem("the screen's clock does not show " + time_of_day(clock) + " or the second before");
}

}  // namespace soak

// What the soak counts, and the problems it finds: each printed as it is found (the first 20)
// with its step and virtual time, all counted; and the summary at the end.
#pragma once

#include "core/time.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace soak {

struct Tally {
    std::uint64_t steps = 0, presses = 0, bounces = 0, presses_while_speaking = 0, idles = 0, power_cycles = 0;
    std::uint64_t admin_sessions = 0, clock_settings = 0, serial_bytes = 0, clock_checks = 0, frames_compared = 0,
                  units_compared = 0;
    std::uint64_t ticks = 0, worst_tick = 0;  // isr_tick's services, and the longest in instructions
    double max_clock_off = 0;                 // seconds
    std::map<std::string, std::uint64_t> screens_checked, narrations_checked;
};

class Report {
public:
    Tally tally;
    // The run's virtual time, for the lines of the problems.
    std::function<emu::Time()> now;

    void problem(const std::string& what);
    std::uint64_t problems() const { return problems_; }
    // Once a virtual hour of a long run, how it goes.
    void progress(double wall_seconds) const;
    void summary(double wall_seconds, bool stopped, const std::string& final_clock, unsigned cpi) const;

private:
    std::uint64_t problems_ = 0;
};

// `s` as a report quotes it: line feeds as \n, other bytes outside ASCII as \xNN, at most 120.
std::string printable(const std::string& s);

}  // namespace soak

// The real-time clock's state file as text: the counters the battery kept (each as the register
// holds it), the time to their next carry, and the host time they were saved at.
#pragma once

#include "soc/real_time_clock.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace emu {

struct RtcStateFile {
    RtcKeptState kept;
    std::optional<std::int64_t> saved_at;  // seconds since 1970; none when saved without the host clock
};

// Throws std::runtime_error saying what is wrong with the file (not JSON, a counter missing
// or not two BCD digits, a next carry that is no time within a second, a saved_at outside the
// years 2000 to 2199).
RtcStateFile parse_rtc_state(const std::string& text);

}  // namespace emu

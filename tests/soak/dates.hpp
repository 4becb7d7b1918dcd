// Dates as seconds from 2000-01-01 00:00:00, to compare clocks across carries.
#pragma once

#include "core/time.hpp"
#include "soc/real_time_clock.hpp"

#include <cstdint>
#include <string>

namespace soak {

std::int64_t days_from_2000(int year, int month, int day);
std::int64_t seconds_of(const emu::RtcCounters& c);
// "hh:mm:ss" of the day `seconds` falls in.
std::string time_of_day(std::int64_t seconds);
// "h:mm:ss" of a virtual time.
std::string clock_text(emu::Time t);

}  // namespace soak

// Virtual time of the emulated board.
//
// Time is an integer count of ticks at 64 THz (1/64 ps). Every clock of the board divides it
// exactly: a 64 MHz processor cycle is 1,000,000 ticks, an 8 MHz one 8,000,000, a 32.768 kHz
// RTC period 1,953,125,000 and a 15,625 Hz audio frame 4,096,000,000. 2^64 ticks are 80 hours.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <optional>
#include <string_view>

namespace emu {

using Time = std::uint64_t;

inline constexpr Time kTicksPerSecond = 64'000'000'000'000ull;
inline constexpr Time kTicksPerMs = kTicksPerSecond / 1000;
inline constexpr Time kTicksPerUs = kTicksPerSecond / 1'000'000;
inline constexpr Time kNever = std::numeric_limits<Time>::max();

// Ticks in one period of a clock of `hz`; exact for every clock that divides 64 THz.
constexpr Time ticks_per_cycle(std::uint64_t hz) { return kTicksPerSecond / hz; }

constexpr double to_seconds(Time t) { return static_cast<double>(t) / static_cast<double>(kTicksPerSecond); }
constexpr Time from_seconds(double s) { return static_cast<Time>(s * static_cast<double>(kTicksPerSecond)); }

// Parses "1.5s", "30ms", "250us", "2m" or a bare number of seconds; nullopt if malformed.
std::optional<Time> parse_duration(std::string_view text);
// "2s", "1.5s", "250ms", "12.5us": the largest unit it reaches, to a thousandth of that unit.
std::string format_duration(Time t);
// "12.000015625s": to the tick, as parse_duration reads it back exactly.
std::string format_exact_time(Time t);

}  // namespace emu

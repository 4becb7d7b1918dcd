// Virtual time of the emulated board.
//
// Time is an integer count of ticks at 64 THz (1/64 ps). Every clock of the board divides it
// exactly: a 64 MHz processor cycle is 1,000,000 ticks, an 8 MHz one 8,000,000, a 32.768 kHz
// RTC period 1,953,125,000 and a 15,625 Hz audio frame 4,096,000,000. 2^64 ticks are 80 hours.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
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

// The last virtual time a run reaches: the tick count's end less an hour (about 79 hours), so
// that every device's next event, at most seconds ahead, still has a time that fits.
inline constexpr Time kEndOfTime = kNever - 3600 * kTicksPerSecond;

// `t` plus `d`, or the end of virtual time if that comes first: a deadline never wraps.
constexpr Time later(Time t, Time d) { return t >= kEndOfTime || d >= kEndOfTime - t ? kEndOfTime : t + d; }

// Parses "1.5s", "30ms", "250us", "2m", "1h" or a bare number of seconds: a finite time, not
// negative and shorter than the end of virtual time; nullopt for anything else. Every duration
// a person gives (options, scripts, the control socket) goes through it.
std::optional<Time> parse_duration(std::string_view text);
// Why parse_duration refuses `text`, as a message naming it.
std::string duration_problem(std::string_view text);
// "2s", "1.5s", "250ms", "12.5us": the largest unit it reaches, to a thousandth of that unit.
std::string format_duration(Time t);
// "12.000015625s": to the tick, as parse_duration reads it back exactly.
std::string format_exact_time(Time t);

}  // namespace emu

#include "time.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace emu {

namespace {

enum class DurationFault { None, Malformed, Negative, TooLong };

DurationFault read_duration(std::string_view text, Time& out) {
    // Digits with an optional fraction are read exactly (a recorded script's times are ticks,
    // written out in full); other numbers ("1e-3") as floating point.
    std::size_t i = 0;
    unsigned __int128 whole = 0, fraction = 0, decimals = 1;
    bool digits = false, exact = true;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + static_cast<unsigned>(text[i++] - '0');
        digits = true;
        if (whole > (static_cast<unsigned __int128>(1) << 64)) exact = false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (decimals < static_cast<unsigned __int128>(1'000'000'000'000'000'000ull) * 10) {
                fraction = fraction * 10 + static_cast<unsigned>(text[i] - '0');
                decimals *= 10;
            }
            ++i;
            digits = true;
        }
    }
    const std::string_view exact_unit = text.substr(i);
    Time per = 0;
    if (exact_unit.empty() || exact_unit == "s") per = kTicksPerSecond;
    else if (exact_unit == "ms") per = kTicksPerMs;
    else if (exact_unit == "us") per = kTicksPerUs;
    else if (exact_unit == "m" || exact_unit == "min") per = 60 * kTicksPerSecond;
    else if (exact_unit == "h") per = 3600 * kTicksPerSecond;
    if (digits && exact && per) {
        const unsigned __int128 ticks = whole * per + fraction * per / decimals;
        if (ticks >= kEndOfTime) return DurationFault::TooLong;
        out = static_cast<Time>(ticks);
        return DurationFault::None;
    }
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars reads "nan" and "inf" as numbers: those are no durations either.
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr == begin || !std::isfinite(value)) return DurationFault::Malformed;
    std::string_view unit(ptr, static_cast<std::size_t>(end - ptr));
    double scale;
    if (unit.empty() || unit == "s") scale = 1;
    else if (unit == "ms") scale = 1e-3;
    else if (unit == "us") scale = 1e-6;
    else if (unit == "m" || unit == "min") scale = 60;
    else if (unit == "h") scale = 3600;
    else return DurationFault::Malformed;
    if (value < 0) return DurationFault::Negative;
    const double ticks = value * scale * static_cast<double>(kTicksPerSecond);
    if (ticks >= static_cast<double>(kEndOfTime)) return DurationFault::TooLong;
    out = static_cast<Time>(ticks);
    return DurationFault::None;
}

}  // namespace

std::optional<Time> parse_duration(std::string_view text) {
    Time t = 0;
    if (read_duration(text, t) != DurationFault::None) return std::nullopt;
    return t;
}

std::string duration_problem(std::string_view text) {
    Time t = 0;
    const std::string quoted = "'" + std::string(text) + "'";
    switch (read_duration(text, t)) {
        case DurationFault::None: return {};
        case DurationFault::Negative: return quoted + " is not a duration: a time cannot be negative";
        case DurationFault::TooLong:
            return quoted + " is too long a duration: a run counts at most " +
                   std::to_string(kEndOfTime / kTicksPerSecond / 3600) + " hours of virtual time";
        case DurationFault::Malformed: break;
    }
    return quoted + " is not a duration: give a number of seconds, or one with a unit (1.5s, 250ms, 30us, 2m, 1h)";
}

std::string format_exact_time(Time t) {
    // A tick is 1/64 ps: 15625e-18 s, so eighteen decimals hold any time exactly.
    char text[48];
    std::snprintf(text, sizeof text, "%llu.%018llus", static_cast<unsigned long long>(t / kTicksPerSecond),
                  static_cast<unsigned long long>(t % kTicksPerSecond * 15625));
    std::string s = text;
    s.pop_back();
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s + "s";
}

std::string format_duration(Time t) {
    // The largest unit the duration reaches, to a thousandth of it, trailing zeros dropped:
    // what a person would write and parse_duration reads back.
    const char* unit = "s";
    Time per = kTicksPerSecond;
    if (t < kTicksPerMs && t > 0) {
        unit = "us";
        per = kTicksPerUs;
    } else if (t < kTicksPerSecond && t > 0) {
        unit = "ms";
        per = kTicksPerMs;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(t) / static_cast<double>(per));
    std::string number = text;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number + unit;
}

}  // namespace emu

#include "time.hpp"

#include <charconv>
#include <cstdio>

namespace emu {

std::optional<Time> parse_duration(std::string_view text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr == begin || value < 0) return std::nullopt;
    std::string_view unit(ptr, static_cast<std::size_t>(end - ptr));
    double scale;
    if (unit.empty() || unit == "s") scale = 1;
    else if (unit == "ms") scale = 1e-3;
    else if (unit == "us") scale = 1e-6;
    else if (unit == "m" || unit == "min") scale = 60;
    else if (unit == "h") scale = 3600;
    else return std::nullopt;
    double seconds = value * scale;
    if (seconds * static_cast<double>(kTicksPerSecond) >= 1.8e19) return std::nullopt;
    return from_seconds(seconds);
}

std::string format_duration(Time t) {
    // The largest unit the duration reaches, to a thousandth of it, trailing zeros dropped:
    // what a person would write and parse_duration reads back.
    const char* unit = "s";
    Time per = kTicksPerSecond;
    if (t < kTicksPerMs && t > 0) { unit = "us"; per = kTicksPerUs; }
    else if (t < kTicksPerSecond && t > 0) { unit = "ms"; per = kTicksPerMs; }
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(t) / static_cast<double>(per));
    std::string number = text;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number + unit;
}

}  // namespace emu

#include "time.hpp"

#include <charconv>
#include <cstdio>

namespace emu {

std::optional<Time> parse_duration(std::string_view text) {
    // Digits with an optional fraction are read exactly (a recorded script's times are ticks,
    // written out in full); other numbers ("1e-3") as floating point.
    std::size_t i = 0;
    unsigned __int128 whole = 0, fraction = 0, scale = 1;
    bool digits = false, exact = true;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + static_cast<unsigned>(text[i++] - '0');
        digits = true;
        if (whole > (static_cast<unsigned __int128>(1) << 64)) exact = false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (scale < static_cast<unsigned __int128>(1'000'000'000'000'000'000ull) * 10) {
                fraction = fraction * 10 + static_cast<unsigned>(text[i] - '0');
                scale *= 10;
            }
            ++i;
            digits = true;
        }
    }
    std::string_view unit = text.substr(i);
    Time per;
    if (unit.empty() || unit == "s") per = kTicksPerSecond;
    else if (unit == "ms") per = kTicksPerMs;
    else if (unit == "us") per = kTicksPerUs;
    else if (unit == "m" || unit == "min") per = 60 * kTicksPerSecond;
    else if (unit == "h") per = 3600 * kTicksPerSecond;
    else exact = false;
    if (digits && exact) {
        unsigned __int128 ticks = whole * per + fraction * per / scale;
        if (ticks >= static_cast<unsigned __int128>(1.8e19)) return std::nullopt;
        return static_cast<Time>(ticks);
    }
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr == begin || value < 0) return std::nullopt;
    unit = std::string_view(ptr, static_cast<std::size_t>(end - ptr));
    double seconds_per;
    if (unit.empty() || unit == "s") seconds_per = 1;
    else if (unit == "ms") seconds_per = 1e-3;
    else if (unit == "us") seconds_per = 1e-6;
    else if (unit == "m" || unit == "min") seconds_per = 60;
    else if (unit == "h") seconds_per = 3600;
    else return std::nullopt;
    double seconds = value * seconds_per;
    if (seconds * static_cast<double>(kTicksPerSecond) >= 1.8e19) return std::nullopt;
    return from_seconds(seconds);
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

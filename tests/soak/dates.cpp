/*
 * Turns calendar dates and the clock's BCD counters into plain second counts, and counts back into
 * text, so that clocks can be compared by subtraction.
 */
#include "dates.hpp"

#include "kiosk_expectations.hpp"

#include <cstdio>

namespace soak {

using emu::RtcCounters;
using emu::Time;

std::int64_t days_from_2000(int year, int month, int day) {
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::int64_t y = year - 2000;
    // (y + 3) / 4 counts the leap days of finished years; the current one is added below.
    // 2024-03-01 gives 8760 + 6 + 59 + 0, plus 1, so 8826. Valid through 2099.
    std::int64_t days = y * 365 + (y + 3) / 4 + kBefore[month - 1] + day - 1;
    if (month > 2 && year % 4 == 0) ++days;
    return days;
}
namespace {
// One decimal digit per nibble: 0x59 gives 59.
int bcd(std::uint8_t v) { return (v >> 4) * 10 + (v & 0xF); }
}  // namespace
std::int64_t seconds_of(const RtcCounters& c) {
    return days_from_2000(2000 + bcd(c.year), bcd(c.mon), bcd(c.mday)) * 86400 + bcd(c.hour) * 3600 + bcd(c.min) * 60 +
           bcd(c.sec);
}
std::string time_of_day(std::int64_t seconds) {
    char text[16];
    std::int64_t s = seconds % 86400;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
    return text;
}
std::string clock_text(Time t) {
    char text[32];
    // Hours are not wrapped at 24, so 100 hours reads "100:00:00".
    std::uint64_t s = t / kSecond;
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    return text;
}

}  // namespace soak

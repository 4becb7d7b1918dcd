/*
 * Collects the run's counts and prints problems, hourly progress and the final summary. The tally
 * is public and the other checkers add to it directly, while problems are counted only through the
 * reporting method, whose total decides the exit status. The time function must be set before
 * anything is printed, since calling an empty one throws.
 */
#include "report.hpp"

#include "dates.hpp"
#include "kiosk_expectations.hpp"

#include <cstdio>

namespace soak {

std::string printable(const std::string& s) {
    std::string out = "\"";
    // The limit applies to input bytes, so escapes can make the result longer than 120 characters.
    // Reading them as unsigned keeps 0xF3 at 243, which prints as \xF3, where a signed char would
    // be negative.
    for (unsigned char c : s.substr(0, 120)) {
        if (c == '\n') out += "\\n";
        else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + (s.size() > 120 ? "...\"" : "\"");
}

void Report::problem(const std::string& what) {
    // The count rises even when nothing is printed: the 21st problem is silent but still makes the
    // run fail.
    if (++problems_ <= 20)
        std::printf("  step %llu at %s: %s\n", static_cast<unsigned long long>(tally.steps), clock_text(now()).c_str(),
                    what.c_str());
}

void Report::progress(double wall_seconds) const {
    std::printf("  %s: %llu steps, %llu problems, %.0f s of wall time\n", clock_text(now()).c_str(),
                static_cast<unsigned long long>(tally.steps), static_cast<unsigned long long>(problems_), wall_seconds);
    // Pushes the line out at once, so a long run shows its progress even when output goes to a
    // file.
    std::fflush(stdout);
}

void Report::summary(double wall, bool stopped, const std::string& final_clock, unsigned cpi) const {
    // Gives the total and then its parts in the map's key order: counts of 2 for "a" and 3 for "b"
    // read "5 (a 2, b 3)", and an empty map reads "0 ()".
    auto list = [](const std::map<std::string, std::uint64_t>& counts) {
        std::uint64_t total = 0;
        std::string parts;
        for (const auto& [what, n] : counts) {
            total += n;
            parts += (parts.empty() ? "" : ", ") + what + " " + std::to_string(n);
        }
        return std::to_string(total) + " (" + parts + ")";
    };
    const Tally& t = tally;
    const double virtual_seconds = static_cast<double>(now()) / static_cast<double>(kSecond);
    // The factor is virtual seconds per wall second: 3600 s simulated in 60 s prints as 60x.
    std::printf("  %s of virtual time in %.1f s of wall time (%.0fx), %llu steps%s\n", clock_text(now()).c_str(), wall,
                virtual_seconds / wall, static_cast<unsigned long long>(t.steps), stopped ? ", STOPPED" : "");
    std::printf("  presses %llu, bounces %llu, presses while speaking %llu, idle spells %llu, power cycles %llu\n",
                static_cast<unsigned long long>(t.presses), static_cast<unsigned long long>(t.bounces),
                static_cast<unsigned long long>(t.presses_while_speaking), static_cast<unsigned long long>(t.idles),
                static_cast<unsigned long long>(t.power_cycles));
    std::printf("  administration sessions %llu, clock settings %llu, console bytes checked %llu\n",
                static_cast<unsigned long long>(t.admin_sessions), static_cast<unsigned long long>(t.clock_settings),
                static_cast<unsigned long long>(t.serial_bytes));
    std::printf("  screens checked: %s\n", list(t.screens_checked).c_str());
    std::printf("  narrations heard whole: %s, %llu frames and %llu units compared\n",
                list(t.narrations_checked).c_str(), static_cast<unsigned long long>(t.frames_compared),
                static_cast<unsigned long long>(t.units_compared));
    std::printf("  clock checks %llu, real-time clock at most %.2f s off the virtual time; final clock %s\n",
                static_cast<unsigned long long>(t.clock_checks), t.max_clock_off, final_clock.c_str());
    // The longest tick is kept in instructions; multiplying by the cycles per instruction passed
    // in gives the cycles.
    std::printf("  isr_tick: longest %llu instructions (%llu cycles) over all %llu ticks\n",
                static_cast<unsigned long long>(t.worst_tick), static_cast<unsigned long long>(t.worst_tick * cpi),
                static_cast<unsigned long long>(t.ticks));
    std::printf("  problems: %llu\n", static_cast<unsigned long long>(problems_));
}

}  // namespace soak

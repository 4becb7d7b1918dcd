/*
 * Plays random console sessions on the simulated kiosk and compares each reply with text built
 * from the same flags and date it has just sent. Every line goes through the exchange helper,
 * which leaves the captured serial text empty for the next one. The caller's flags are changed in
 * place, so later screen checks expect what the console was told. Setting the clock also
 * re-anchors the shared clock check.
 */
#include "administrator.hpp"

#include "dates.hpp"

#include "board/memory_map.hpp"
#include "front/host/rtc_battery.hpp"

#include <cstdio>

namespace soak {

using namespace emu;

// Types a line and expects exactly `reply`.
void Administrator::exchange(const std::string& line, const std::string& reply) {
    // The reply is whatever has accumulated after a fixed wait, 100 us per byte sent plus 150 ms:
    // "2\n" gets 150.2 ms. Serial text must be empty on entry, or older bytes count as part of the
    // answer.
    kiosk_.board().uart0.send_to_board(line);
    kiosk_.run_for(static_cast<Time>(line.size()) * 100 * kTicksPerUs + 150 * kMs);
    report_.tally.serial_bytes += kiosk_.serial.size();
    if (kiosk_.serial != reply) {
        // Skips the common prefix so that the report starts at the first differing byte.
        std::size_t at = 0;
        while (at < kiosk_.serial.size() && at < reply.size() && kiosk_.serial[at] == reply[at]) ++at;
        report_.problem("the console answered " + printable(line) + " with " + printable(kiosk_.serial.substr(at)) +
                        " where it should say " + printable(reply.substr(at)) + " (from byte " + std::to_string(at) +
                        ")");
    }
    kiosk_.serial.clear();
}

void Administrator::session(Flags& flags) {
    ++report_.tally.admin_sessions;
    // The menu must already have arrived: the caller presses the administration key and lets the
    // kiosk run first.
    if (kiosk_.serial != kMenu) report_.problem("the console did not open with its menu: " + printable(kiosk_.serial));
    kiosk_.serial.clear();
    for (int ops = std::uniform_int_distribution<int>(1, 5)(random_); ops > 0 && !kiosk_.stopped(); --ops) {
        const double r = std::uniform_real_distribution<double>(0, 1)(random_);
        if (r < 0.40) {
            exchange("2\n", console_list(exhibit_, flags));
            for (int n = std::uniform_int_distribution<int>(0, 4)(random_); n > 0; --n) {
                if (chance(random_, 0.15)) {
                    // 7 and 0 lie outside the list's options, so the flags stay as they were and
                    // the same list follows the error.
                    exchange(chance(random_, 0.5) ? "7\n" : "0\n", kWrong + console_list(exhibit_, flags));
                    continue;
                }
                int picture = std::uniform_int_distribution<int>(1, 5)(random_);
                flags[picture - 1] = !flags[picture - 1];
                // One time in ten 256 is added, and the console is expected to act on the number
                // modulo 256: "259" toggles picture 3. The flag is flipped first because the reply
                // lists the new state.
                exchange(std::to_string(picture + (chance(random_, 0.1) ? 256 : 0)) + "\n",
                         console_list(exhibit_, flags));
            }
            exchange("6\n", kMenu);
            // Compares the kiosk's own variables in memory too, not just the text it printed.
            for (int i = 0; i < 5; ++i)
                if ((kiosk_.board().cpu.host_pointer(kiosk_.board().symbol(kFlagSymbols[i]), 1)[0] != 0) != flags[i])
                    report_.problem(std::string("the flag ") + kFlagSymbols[i] + " is not what the console was told");
        } else if (r < 0.75) {
            set_clock();
        } else {
            static constexpr const char* kWrongOptions[] = {"0\n", "3\n", "5\n", "9\n", "255\n", "\n"};
            exchange(kWrongOptions[std::uniform_int_distribution<int>(0, 5)(random_)], kWrong + kMenu);
        }
    }
    exchange("4\n", "");
}

void Administrator::set_clock() {
    ++report_.tally.clock_settings;
    std::uniform_int_distribution<int> year(0, 98), month(1, 12), hour(0, 23), minute(0, 59);
    const int y = year(random_), m = month(random_);
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Every fourth year is enough for 2000 to 2098: February 2024 gets 29 days.
    const int last = kDays[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
    const int d = std::uniform_int_distribution<int>(1, last)(random_);
    const int h = hour(random_), mi = minute(random_), s = minute(random_);
    exchange("1\n", "\nIntroduzca nueva fecha:\n  - Dia: ");
    exchange(std::to_string(d) + "\n", "  - Mes: ");
    exchange(std::to_string(m) + "\n", "  - A\xF1o (2 digitos): ");
    exchange(std::to_string(y) + "\n", "Introduzca nueva hora\n  - Hora: ");
    exchange(std::to_string(h) + "\n", "  - Minuto: ");
    exchange(std::to_string(mi) + "\n", "  - Segundo: ");
    // The clock is set as the line feed of the seconds arrives: about a frame time after
    // the line's last byte has been sent.
    const std::string seconds = std::to_string(s) + "\n";
    // Taken before the exchange, which runs the kiosk some 150 ms past the moment of setting.
    const Time sent_at = kiosk_.total_time();
    exchange(seconds, kMenu);
    clock_.set(days_from_2000(2000 + y, m, d) * 86400 + h * 3600 + mi * 60 + s,
               sent_at + static_cast<Time>(seconds.size()) * 86 * kTicksPerUs);
    char text[32];
    std::snprintf(text, sizeof text, "20%02d-%02d-%02dT%02d:%02d:%02d", y, m, d, h, mi, s);
    RtcCounters expected = *parse_rtc_date_time(text);
    RtcCounters now = kiosk_.board().rtc.counters();
    // The weekday is never typed in, and the seconds compared by the clock check leave it out, so
    // it is checked here.
    if (now.wday != expected.wday) report_.problem(std::string("the day of the week of ") + text + " is not kept");
    clock_.check(false);
}

}  // namespace soak

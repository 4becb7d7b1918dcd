#include "front/rtc_battery.hpp"

#include "front/input_file.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace emu {
namespace {

RtcCounters host_local_time() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return rtc_counters_of(static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
                           static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                           static_cast<unsigned>(local.tm_min), static_cast<unsigned>(std::min(local.tm_sec, 59)));
}

// A counter in the state file as the register holds it, its two BCD digits as hex text ("0x59"
// for 59 minutes), so that a person reads the time and a digit that is no BCD shows as such.
nlohmann::json bcd_text(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Such a text, or a number as files written before held the byte; nullopt for anything else.
std::optional<std::uint8_t> bcd_byte(const nlohmann::json& j) {
    if (j.is_number_integer()) {
        if (j.get<long long>() < 0 || j.get<long long>() > 0xFF) return std::nullopt;
        return static_cast<std::uint8_t>(j.get<long long>());
    }
    if (!j.is_string()) return std::nullopt;
    std::string text = j.get<std::string>();
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text.erase(0, 2);
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    if (text.empty() || text.size() > 2 || error != std::errc() || stop != end) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

nlohmann::json json_of(const RtcKeptState& kept) {
    const RtcCounters& c = kept.counters;
    nlohmann::json state = {{"clock", format_rtc_date_time(c)},
                            {"bcd_counters",
                             {{"year", bcd_text(c.year)}, {"mon", bcd_text(c.mon)}, {"mday", bcd_text(c.mday)},
                              {"wday", bcd_text(c.wday)}, {"hour", bcd_text(c.hour)}, {"min", bcd_text(c.min)},
                              {"sec", bcd_text(c.sec)}}}};
    if (kept.next_carry_in) state["next_carry_in_ticks"] = *kept.next_carry_in;
    return state;
}

// Throws std::runtime_error saying what is wrong with `state`.
RtcKeptState kept_state_of(const nlohmann::json& state) {
    if (!state.is_object() || !state.contains("bcd_counters") || !state["bcd_counters"].is_object())
        throw std::runtime_error("it holds no \"bcd_counters\" object");
    const nlohmann::json& j = state["bcd_counters"];
    RtcKeptState kept;
    RtcCounters& c = kept.counters;
    for (auto [name, field] : {std::pair{"year", &c.year}, {"mon", &c.mon}, {"mday", &c.mday}, {"wday", &c.wday},
                               {"hour", &c.hour}, {"min", &c.min}, {"sec", &c.sec}}) {
        const std::optional<std::uint8_t> value = j.contains(name) ? bcd_byte(j[name]) : std::nullopt;
        if (!value)
            throw std::runtime_error(std::string("its counter \"") + name +
                                     "\" is missing or not two BCD digits (\"0x59\")");
        *field = *value;
    }
    if (state.contains("next_carry_in_ticks")) {
        const nlohmann::json& in = state["next_carry_in_ticks"];
        if (!in.is_number_unsigned() || in.get<Time>() == 0 || in.get<Time>() > kTicksPerSecond)
            throw std::runtime_error("its \"next_carry_in_ticks\" is not a time of at most one second");
        kept.next_carry_in = in.get<Time>();
    }
    return kept;
}

}  // namespace

std::optional<RtcCounters> parse_rtc_date_time(std::string_view text) {
    unsigned y, mo, d, h, mi, s;
    char tail;
    std::string copy(text);
    if (copy.size() != 19 || copy[4] != '-' || copy[7] != '-' || copy[10] != 'T' || copy[13] != ':' || copy[16] != ':')
        return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (copy[i] < '0' || copy[i] > '9') return std::nullopt;
    if (std::sscanf(copy.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return std::nullopt;
    if (y < 2000 || y > 2099 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
    if (d > rtc_days_in_month(y, mo)) return std::nullopt;
    return rtc_counters_of(y, mo, d, h, mi, s);
}

bool RtcBattery::restore() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return false;
    auto fail = [&](const std::string& why) {
        return std::runtime_error(file_.string() + ": cannot take the real-time clock from this file (" + why +
                                  "); delete it to start from the host's clock, set the clock with --rtc, or run "
                                  "with --rtc-state none");
    };
    std::string text;
    try {
        // The state the clock keeps is a few hundred bytes.
        text = read_input_text(file_.string(), "the real-time clock's state", 64u << 10, "it holds a date and a time");
    } catch (const std::runtime_error& e) {
        throw fail(e.what());
    }
    nlohmann::json state = nlohmann::json::parse(text, nullptr, false);
    if (state.is_discarded()) throw fail("it is not JSON");
    std::uint64_t away = 0;
    if (host_clock_ && state.contains("saved_at") && state["saved_at"].is_number_integer()) {
        std::int64_t elapsed = static_cast<std::int64_t>(std::time(nullptr)) - state["saved_at"].get<std::int64_t>();
        if (elapsed > 0) away = static_cast<std::uint64_t>(elapsed);  // a host clock set back counts nothing
    }
    try {
        rtc_->restore(kept_state_of(state), away);
    } catch (const std::runtime_error& e) {
        throw fail(e.what());
    }
    return true;
}

void RtcBattery::save() const {
    nlohmann::json state = json_of(rtc_->kept_state());
    state["saved_at"] = host_clock_ ? nlohmann::json(static_cast<std::int64_t>(std::time(nullptr))) : nlohmann::json();
    std::error_code ec;
    if (create_folder_ && file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    std::filesystem::path temporary = file_;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << state.dump(2) << '\n';
        if (!out.flush())
            throw std::runtime_error(temporary.string() + ": cannot write the real-time clock's state here; the "
                                     "clock set in this run is not kept (choose another file with --rtc-state)");
    }
    std::filesystem::rename(temporary, file_, ec);
    if (ec)
        throw std::runtime_error(file_.string() + ": cannot keep the real-time clock's state here (" + ec.message() +
                                 "); the clock set in this run is not kept");
}

std::filesystem::path default_rtc_state_file() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::filesystem::path(state) / "s3cev40-emu" / "rtc.json";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::filesystem::path(home) / ".local" / "state" / "s3cev40-emu" / "rtc.json";
    return {};
}

std::optional<RtcBattery> power_up_rtc(RealTimeClock& rtc, const std::optional<RtcCounters>& set_to,
                                       const std::string& state_file) {
    std::filesystem::path file;
    const bool default_file = state_file.empty() && !set_to;
    if (state_file == "none") {}
    else if (!state_file.empty()) file = state_file;
    else if (default_file) file = default_rtc_state_file();
    if (set_to) {
        rtc.set_counters(*set_to);
        if (file.empty()) return std::nullopt;
        return RtcBattery(rtc, file, false);
    }
    if (file.empty()) {
        rtc.set_counters(host_local_time());
        return std::nullopt;
    }
    RtcBattery battery(rtc, file, true, default_file);
    if (!battery.restore()) rtc.set_counters(host_local_time());
    return battery;
}

}  // namespace emu

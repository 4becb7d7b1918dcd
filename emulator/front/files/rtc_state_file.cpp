#include "front/files/rtc_state_file.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <stdexcept>

namespace emu {
namespace {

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

// Throws std::runtime_error saying what is wrong with `state`.
RtcKeptState kept_state_of(const nlohmann::json& state) {
    if (!state.is_object() || !state.contains("bcd_counters") || !state["bcd_counters"].is_object())
        throw std::runtime_error("it holds no \"bcd_counters\" object");
    const nlohmann::json& j = state["bcd_counters"];
    RtcKeptState kept;
    RtcCounters& c = kept.counters;
    for (auto [name, field] : {std::pair{"year", &c.year},
                               {"mon", &c.mon},
                               {"mday", &c.mday},
                               {"wday", &c.wday},
                               {"hour", &c.hour},
                               {"min", &c.min},
                               {"sec", &c.sec}}) {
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

// The host time the state was saved at, in seconds since 1970, if it was saved with one (null
// when the clock was set with --rtc). Throws for one that is no whole number of seconds of the
// years 2000 to 2199: the kiosk's clock counts 2000 to 2099, and a host a century later can
// still bring it back; anything else is no time this file was written at.
std::optional<std::int64_t> saved_at_of(const nlohmann::json& state) {
    static constexpr std::int64_t kFirst = 946684800, kEnd = 7258118400;  // 2000-01-01, 2200-01-01 UTC
    if (!state.contains("saved_at") || state["saved_at"].is_null()) return std::nullopt;
    const nlohmann::json& at = state["saved_at"];
    if (!at.is_number_integer() || at.get<std::int64_t>() < kFirst || at.get<std::int64_t>() >= kEnd ||
        (at.is_number_unsigned() && at.get<std::uint64_t>() >= static_cast<std::uint64_t>(kEnd)))
        throw std::runtime_error(
            "its \"saved_at\" is not a host time of the years 2000 to 2199, in seconds since 1970");
    return at.get<std::int64_t>();
}

}  // namespace

RtcStateFile parse_rtc_state(const std::string& text) {
    const nlohmann::json state = nlohmann::json::parse(text, nullptr, false);
    if (state.is_discarded()) throw std::runtime_error("it is not JSON");
    return {kept_state_of(state), saved_at_of(state)};
}

}  // namespace emu

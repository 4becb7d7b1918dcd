#include "front/instruments/run_stats.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace emu {

nlohmann::json distribution(const std::map<std::uint64_t, std::uint64_t>& counts) {
    std::uint64_t total = 0;
    for (const auto& [value, n] : counts) total += n;
    if (!total) return nullptr;
    const auto rank = [&](double p) {
        const auto r =
            std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::ceil(p * static_cast<double>(total))), 1, total);
        std::uint64_t seen = 0;
        for (const auto& [value, n] : counts)
            if ((seen += n) >= r) return value;
        return counts.rbegin()->first;
    };
    return {
        {"min", counts.begin()->first}, {"median", rank(0.5)}, {"p99", rank(0.99)}, {"max", counts.rbegin()->first}};
}

nlohmann::json board_stats(const Board& board) {
    nlohmann::json s;
    s["virtual_seconds"] = to_seconds(board.scheduler.now());
    s["instructions"] = board.cpu.instructions();
    s["cycles"] = board.cpu.cycles();
    s["cycles_per_instruction"] = board.cpu.cpi();
    s["idle_skipped_instructions"] = board.cpu.skipped_instructions();
    s["unimplemented_accesses"] = board.diagnostics.unimplemented_count();
    nlohmann::json list = nlohmann::json::array();
    for (const RefusedAccess& a : board.diagnostics.refused_accesses())
        if (a.kind == Refusal::Unimplemented)
            list.push_back(
                {{"address", hex_address(a.address)}, {"size", a.size}, {"write", a.write}, {"pc", hex_address(a.pc)}});
    s["unimplemented"] = list;
    s["refused_accesses"] = {{"wrong_width", board.diagnostics.refused_count(Refusal::WrongWidth)},
                             {"read_only_writes", board.diagnostics.refused_count(Refusal::ReadOnly)},
                             {"write_only_reads", board.diagnostics.refused_count(Refusal::WriteOnly)},
                             {"clock_off", board.diagnostics.refused_count(Refusal::ClockOff)},
                             {"banks_not_set_up", board.diagnostics.refused_count(Refusal::NotSetUp)}};

    s["misaligned_accesses"] = board.diagnostics.misaligned_count();
    s["unpredictable_instructions"] = board.diagnostics.unpredictable_count();
    s["warnings"] = board.diagnostics.warnings();
    s["led_toggles"] = board.leds.toggles();
    s["leds"] = {{"left", board.leds.left()}, {"right", board.leds.right()}};
    s["segment_writes"] = board.segments.writes();
    s["segments"] = board.segments.latch();
    s["serial_tx_bytes"] = board.uart0.tx_bytes();
    s["serial_rx_bytes"] = board.uart0.rx_bytes();
    s["serial_rx_overruns"] = board.uart0.overruns();
    s["mclk_hz"] = board.clock.mclk();
    s["rtc"] = board.rtc.date_time();
    s["lcd"] = {{"display_on", board.lcd.display_on()}, {"frame_address", hex_address(board.lcd.frame_address())}};
    nlohmann::json irq = nlohmann::json::object();
    for (unsigned n = 0; n < InterruptController::kSources; ++n)
        if (const InterruptTiming::Record& r = board.irq_timing.records()[n]; r.count)
            irq[std::string(InterruptController::source_name(n))] = {
                {"count", r.count},
                {"max_instructions", r.max_instructions},
                {"total_instructions", r.total_instructions},
                {"handler_cycles", distribution(r.handler_cycles)},
                {"latency_cycles", distribution(r.latency_cycles)}};
    s["irq"] = irq;
    s["iis"] = {{"frames", board.iis.frames()},
                {"gaps", board.iis.gaps()},
                {"underrun_frames", board.iis.underrun_frames()},
                {"sampling_rate_hz", board.iis.sampling_rate()}};
    const Codec::Settings& cs = board.codec.settings();
    const double attenuation = board.codec.attenuation_db();
    s["codec"] = {{"reset", cs.reset},
                  {"system_clock_fs", board.codec.system_clock_fs()},
                  {"format", board.codec.format_name()},
                  {"volume_code", cs.volume},
                  {"attenuation_db", std::isinf(attenuation) ? nlohmann::json("silent") : nlohmann::json(attenuation)},
                  {"mute", cs.mute},
                  {"dac_powered", cs.dac_power},
                  {"adc_powered", cs.adc_power},
                  {"setting_mismatches", board.codec.setting_mismatches()},
                  {"l3_bytes", board.codec.l3_byte_count()}};
    s["l3_timing_violations"] = board.codec.l3_timing_violations();
    return s;
}

}  // namespace emu

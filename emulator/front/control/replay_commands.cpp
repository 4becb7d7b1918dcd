#include "front/control/replay_commands.hpp"

#include "front/debugger/debugger_access.hpp"
#include "front/host/rtc_battery.hpp"

#include <charconv>

namespace emu {
namespace {

std::optional<std::uint32_t> parse_word(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::uint32_t value = 0;
    const char* begin = text.data() + (hex ? 2 : 0);
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value, hex ? 16 : 10);
    if (ec != std::errc() || end != text.data() + text.size() || end == begin) return std::nullopt;
    return value;
}

}  // namespace

void add_replay_commands(ScriptRunner& runner) {
    runner.add_command("at", [](ScriptRunner& r, const ScriptLine& line) {
        auto t = line.args.size() == 1 ? parse_duration(line.args[0]) : std::nullopt;
        if (!t) return ScriptStatus::usage("usage: at TIME (a virtual time, e.g. at 12.5s)");
        // Time only goes forward: a recording whose times go back is damaged or edited wrongly.
        if (*t < r.board().now())
            return ScriptStatus::usage("at " + format_exact_time(*t) + " is before the board's present, " +
                                       format_exact_time(r.board().now()) +
                                       ": the times of a script's at lines only go forward");
        r.run_board_until(*t);
        return ScriptStatus{};
    });
    runner.add_command("chatter", [](ScriptRunner& r, const ScriptLine& line) {
        auto key = line.args.size() == 2 ? Keypad::parse_key(line.args[0]) : std::nullopt;
        auto d = line.args.size() == 2 ? parse_duration(line.args[1]) : std::nullopt;
        if (!key || !d || *d == 0) return ScriptStatus::usage("usage: chatter KEY DURATION (e.g. chatter 5 3ms)");
        r.board().keypad.bounce(*key, *d);
        return ScriptStatus{};
    });
    runner.add_command("clock", [](ScriptRunner& r, const ScriptLine& line) {
        const auto& a = line.args;
        const char* usage = "usage: clock YYYY-MM-DDTHH:MM:SS [NEXT-CARRY] (a virtual time to come)";
        auto counters = !a.empty() && a.size() <= 2 ? parse_rtc_date_time(a[0]) : std::nullopt;
        if (!counters) return ScriptStatus::usage(usage);
        Time carry = 0;
        if (a.size() == 2) {
            auto t = parse_duration(a[1]);
            if (!t || *t <= r.board().now()) return ScriptStatus::usage(usage);
            carry = *t;
        }
        r.board().rtc.set_counters(*counters);
        if (carry) r.board().rtc.set_next_carry(carry);
        return ScriptStatus{};
    });
    runner.add_command("drop-typed", [](ScriptRunner& r, const ScriptLine& line) {
        if (!line.args.empty()) return ScriptStatus::usage("usage: drop-typed");
        r.board().uart0.drop_line_queue();
        return ScriptStatus{};
    });
    runner.add_command("poke", [](ScriptRunner& r, const ScriptLine& line) {
        const auto& a = line.args;
        auto address = a.size() == 2 ? parse_word(a[0]) : std::nullopt;
        std::vector<std::uint8_t> bytes;
        bool hex = a.size() == 2 && !a[1].empty() && a[1].size() % 2 == 0;
        for (std::size_t i = 0; hex && i < a[1].size(); i += 2) {
            std::uint8_t b = 0;
            auto [end, ec] = std::from_chars(a[1].data() + i, a[1].data() + i + 2, b, 16);
            hex = ec == std::errc() && end == a[1].data() + i + 2;
            bytes.push_back(b);
        }
        if (!address || !hex)
            return ScriptStatus::usage(
                "usage: poke ADDRESS HEX (the address with 0x, the bytes as hex digits: poke 0x... 01FF)");
        if (!write_debugger_memory(r.board(), *address, bytes))
            return ScriptStatus::failed("nothing at " + a[0] + " takes " + std::to_string(bytes.size()) + " bytes");
        return ScriptStatus{};
    });
    runner.add_command("set-register", [](ScriptRunner& r, const ScriptLine& line) {
        auto n = line.args.size() == 2 ? debugger_register_number(line.args[0]) : std::nullopt;
        auto value = line.args.size() == 2 ? parse_word(line.args[1]) : std::nullopt;
        if (!n || !value)
            return ScriptStatus::usage(
                "usage: set-register r0..r12|sp|lr|pc|cpsr|spsr|sp_irq|lr_svc|r8_fiq|spsr_abt|... VALUE");
        if (!write_debugger_register(r.board(), *n, *value))
            return ScriptStatus::failed(line.args[0] == "cpsr"
                                            ? "a CPSR of no processor mode"
                                            : "the processor's mode has no " + line.args[0] + " now");
        return ScriptStatus{};
    });
}

}  // namespace emu

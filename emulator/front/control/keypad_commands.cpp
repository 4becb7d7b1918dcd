#include "front/control/keypad_commands.hpp"

namespace emu {
namespace {

constexpr Time kDefaultHold = 120 * kTicksPerMs;

std::string not_a_key(const std::string& text) { return "'" + text + "' is not a key: the keys are 0-9 and A-F"; }

}  // namespace

void add_keypad_commands(ScriptRunner& runner) {
    runner.add_command("press", [](ScriptRunner& r, const ScriptLine& line) {
        const auto& a = line.args;
        if (a.empty() || a.size() > 2) return ScriptStatus::usage("usage: press KEY [HOLD] (e.g. press 5 200ms)");
        auto key = Keypad::parse_key(a[0]);
        if (!key) return ScriptStatus::usage(not_a_key(a[0]));
        Time hold = kDefaultHold;
        if (a.size() == 2) {
            auto d = parse_duration(a[1]);
            if (!d) return ScriptStatus::usage(duration_problem(a[1]));
            if (*d == 0) return ScriptStatus::usage("a key is held for some time: give a hold time (e.g. 120ms, 2s)");
            hold = *d;
        }
        Keypad& keypad = r.board().keypad;
        if (keypad.held(*key)) return ScriptStatus::usage("key " + a[0] + " is held already: release it first");
        keypad.press(*key);
        r.run_board_until(later(r.board().now(), hold));
        keypad.release(*key);
        return ScriptStatus{};
    });
    runner.add_command("hold", [](ScriptRunner& r, const ScriptLine& line) {
        if (line.args.size() != 1) return ScriptStatus::usage("usage: hold KEY (then release KEY)");
        auto key = Keypad::parse_key(line.args[0]);
        if (!key) return ScriptStatus::usage(not_a_key(line.args[0]));
        if (r.board().keypad.held(*key)) return ScriptStatus::usage("key " + line.args[0] + " is held already");
        r.board().keypad.press(*key);
        return ScriptStatus{};
    });
    runner.add_command("release", [](ScriptRunner& r, const ScriptLine& line) {
        if (line.args.size() != 1) return ScriptStatus::usage("usage: release KEY");
        auto key = Keypad::parse_key(line.args[0]);
        if (!key) return ScriptStatus::usage(not_a_key(line.args[0]));
        if (!r.board().keypad.held(*key))
            return ScriptStatus::usage("key " + line.args[0] + " is not held: 'hold " + line.args[0] + "' first");
        r.board().keypad.release(*key);
        return ScriptStatus{};
    });
    runner.add_command("bounce", [](ScriptRunner& r, const ScriptLine& line) {
        const auto& a = line.args;
        if (a.size() != 2) return ScriptStatus::usage("usage: bounce KEY DURATION (e.g. bounce 5 10ms)");
        auto key = Keypad::parse_key(a[0]);
        if (!key) return ScriptStatus::usage(not_a_key(a[0]));
        auto d = parse_duration(a[1]);
        if (!d) return ScriptStatus::usage(duration_problem(a[1]));
        if (*d == 0) return ScriptStatus::usage("a bounce lasts some time: give its duration (e.g. 10ms)");
        r.board().keypad.bounce(*key, *d);
        r.run_board_until(later(r.board().now(), *d));
        return ScriptStatus{};
    });
}

}  // namespace emu

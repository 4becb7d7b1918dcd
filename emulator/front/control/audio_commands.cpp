#include "front/control/audio_commands.hpp"

#include <algorithm>

namespace emu {
namespace {

constexpr Time kDefaultQuiet = 300 * kTicksPerMs;
constexpr Time kLongestWait = 10 * 60 * kTicksPerSecond;

// Quiet is the firmware no longer feeding the sound interface: the kiosk's pauses are
// recordings of zeros, so silent samples it plays are sound, not quiet. It is measured from
// the later of the command's start and the last frame fed, so a sound that starts a little
// after the command (a key being debounced) is waited for; and a board that has played
// nothing yet (at power-on, the welcome still to come) is waited on for its first sound.
ScriptStatus until_quiet(ScriptRunner& runner, const ScriptLine& line) {
    if (line.args.size() > 1) return ScriptStatus::usage("usage: until-quiet [DURATION] (e.g. until-quiet 500ms)");
    Time quiet = kDefaultQuiet;
    if (!line.args.empty()) {
        auto d = parse_duration(line.args[0]);
        if (!d) return ScriptStatus::usage(duration_problem(line.args[0]));
        if (*d == 0) return ScriptStatus::usage("quiet lasts some time: give its duration (e.g. 300ms, 1.5s)");
        if (*d > kLongestWait)
            return ScriptStatus::usage("until-quiet waits at most 10 minutes; give a shorter DURATION");
        quiet = *d;
    }
    Board& board = runner.board();
    const Time start = board.now();
    bool done = false, fed = false;
    runner.run_board_until(later(start, kLongestWait), [&] {
        board.iis.sync();
        const std::optional<Time> last = board.iis.last_data_frame();
        fed = last.has_value();
        return done = fed && board.now() >= later(std::max(start, *last), quiet);
    });
    if (done || board.now() < later(start, kLongestWait)) return {};  // quiet, or the run's own end came first
    if (!fed)
        return ScriptStatus::failed(
            "the firmware fed the sound interface nothing in 10 minutes: nothing was "
            "played to wait for");
    return ScriptStatus::failed(
        "the firmware was still feeding the sound interface after 10 minutes: it may be "
        "looping a transfer (iis_play with loop) or never stopping");
}

}  // namespace

void add_audio_commands(ScriptRunner& runner) { runner.add_command("until-quiet", until_quiet); }

}  // namespace emu

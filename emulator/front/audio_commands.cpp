#include "front/audio_commands.hpp"

#include <algorithm>

namespace emu {
namespace {

constexpr Time kDefaultQuiet = 300 * kTicksPerMs;
constexpr Time kLongestWait = 10 * 60 * kTicksPerSecond;

// Quiet is measured from the later of the command's start and the last sound, so a sound that
// starts a little after the command (a key being debounced) is waited for, not skipped.
ScriptStatus until_quiet(ScriptRunner& runner, const ScriptLine& line) {
    if (line.args.size() > 1) return ScriptStatus::usage("usage: until-quiet [DURATION] (e.g. until-quiet 500ms)");
    Time quiet = kDefaultQuiet;
    if (!line.args.empty()) {
        auto d = parse_duration(line.args[0]);
        if (!d || *d == 0) return ScriptStatus::usage("'" + line.args[0] + "' is not a duration (e.g. 300ms, 1.5s)");
        if (*d > kLongestWait) return ScriptStatus::usage("until-quiet waits at most 10 minutes; give a shorter DURATION");
        quiet = *d;
    }
    Board& board = runner.board();
    const Time start = board.now();
    auto quiet_since = [&] {
        board.iis.sync();
        return board.codec.has_sounded() ? std::max(start, board.codec.last_sound()) : start;
    };
    bool done = false;
    runner.run_board_until(start + kLongestWait, [&] { return done = board.now() >= quiet_since() + quiet; });
    if (done || board.now() < start + kLongestWait) return {};  // quiet, or the run's own end came first
    return ScriptStatus::failed("the codec was still putting out sound after 10 minutes: the firmware may be looping "
                                "a transfer (iis_play with loop) or never stopping");
}

}  // namespace

void add_audio_commands(ScriptRunner& runner) { runner.add_command("until-quiet", until_quiet); }

}  // namespace emu

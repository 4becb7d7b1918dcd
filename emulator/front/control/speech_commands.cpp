#include "front/control/speech_commands.hpp"

#include "front/host/serial_charset.hpp"
#include "spoken_units.hpp"

#include <algorithm>
#include <memory>

namespace emu {
namespace {

// The longest narration of the kiosk takes about half a minute.
constexpr Time kDefaultWithin = 60 * kTicksPerSecond;
// The firmware feeds a recording without a pause longer than an interrupt handler's, well
// under this: once it has fed nothing for so long, the recording it was playing is over.
constexpr Time kPlayedOut = 10 * kTicksPerMs;

// The most of `wanted`, from its start, that `played` holds in a row somewhere: where and how much.
std::pair<std::size_t, std::size_t> longest_start(const std::vector<std::size_t>& played, std::size_t from,
                                                  const std::vector<std::size_t>& wanted) {
    std::pair<std::size_t, std::size_t> best{from, 0};
    for (std::size_t i = from; i < played.size(); ++i) {
        std::size_t n = 0;
        while (n < wanted.size() && i + n < played.size() && played[i + n] == wanted[n]) ++n;
        if (n > best.second) best = {i, n};
    }
    return best;
}

std::string count_of(std::size_t n) { return std::to_string(n) + (n == 1 ? " unit" : " units"); }

}  // namespace

void add_speech_commands(ScriptRunner& runner, const UnitRecorder& recorder) {
    // Where the next expect-spoken looks from: past the previous match, as expect does on the serial line.
    auto from = std::make_shared<std::size_t>(0);
    runner.add_command("expect-spoken", [&recorder, from](ScriptRunner& r, const ScriptLine& line) {
        const auto& a = line.args;
        Time within = kDefaultWithin;
        if (a.size() == 3 && a[1] == "within") {
            auto d = parse_duration(a[2]);
            if (!d) return ScriptStatus::usage(duration_problem(a[2]));
            within = *d;
        } else if (a.size() != 1) {
            return ScriptStatus::usage("usage: expect-spoken \"TEXT\" [within DURATION]");
        }
        std::vector<std::size_t> wanted;
        for (std::size_t unit : syllables::units_spoken(utf8_text_to_latin1(a[0]))) wanted.push_back(unit);
        if (wanted.empty())
            return ScriptStatus::usage("the kiosk says nothing for \"" + a[0] +
                                       "\": give a text with letters, digits or punctuation it speaks");

        const std::vector<std::size_t>& played = recorder.units();
        std::size_t looked_at = 0;
        bool found = false;
        auto look = [&] {
            if (played.size() == looked_at) return false;
            looked_at = played.size();
            auto at = std::search(played.begin() + static_cast<std::ptrdiff_t>(std::min(*from, played.size())),
                                  played.end(), wanted.begin(), wanted.end());
            if (at == played.end()) return false;
            *from = static_cast<std::size_t>(at - played.begin()) + wanted.size();
            return found = true;
        };
        const Time deadline = later(r.board().now(), within);
        if (!look()) r.run_board_until(deadline, look);
        if (found) {
            // Said means said to its end: the text's last unit is played out once the next one
            // starts or the firmware feeds the interface no more.
            Board& board = r.board();
            const std::size_t end = *from;
            r.run_board_until(deadline, [&] {
                board.iis.sync();
                return played.size() > end || board.now() >= board.iis.last_data_frame().value_or(0) + kPlayedOut;
            });
            return ScriptStatus{};
        }
        if (r.cut_short()) return ScriptStatus{};

        const std::size_t start = std::min(*from, played.size());
        const std::vector<std::size_t> since(played.begin() + static_cast<std::ptrdiff_t>(start), played.end());
        std::string message = "expected the " + count_of(wanted.size()) + " of \"" + a[0] + "\" within " +
                              format_duration(within) + ": " + UnitRecorder::names(wanted) + "\n";
        if (since.empty()) return ScriptStatus::failed(message + "the kiosk played nothing since the previous match");
        message +=
            "since the previous match the kiosk played " + count_of(since.size()) + ": " + UnitRecorder::names(since);
        const auto [at, n] = longest_start(played, start, wanted);
        if (n > 1) {
            message += "\nits first " + count_of(n) + " came as units " + std::to_string(at - start + 1) + " to " +
                       std::to_string(at - start + n) + " of those, then ";
            message += at + n < played.size() ? "'" + UnitRecorder::name(played[at + n]) + "' where '" +
                                                    UnitRecorder::name(wanted[n]) + "' was due"
                                              : "nothing more";
        }
        return ScriptStatus::failed(message);
    });
}

}  // namespace emu

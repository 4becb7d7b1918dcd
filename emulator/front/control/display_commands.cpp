/*
 * Checks and reads what the panel shows, as commands added to a ScriptRunner. The two expectations
 * share one parser, which yields a query with its font or the status that refuses the line; they
 * then look at the panel while the runner advances virtual time, and stop at the first look that
 * decides. A failure describes the screen as it is, so that the cause can be found from the
 * message alone.
 */
#include "front/control/display_commands.hpp"

#include "front/control/screen_text.hpp"
#include "front/files/panel_png.hpp"
#include "front/host/serial_charset.hpp"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>

namespace emu {
namespace {

constexpr Time kDefaultWithin = 10 * kTicksPerSecond;
// The panel is looked at as often as it is refreshed, about: text shown for less than that is
// no text a visitor could read.
constexpr Time kLookEvery = 10 * kTicksPerMs;

// "20,48" or "20,48,11": `count` whole numbers from 0 to 999 and commas between them.
std::optional<std::vector<int>> parse_numbers(const std::string& text, std::size_t count) {
    std::vector<int> numbers;
    const char* p = text.data();
    const char* end = p + text.size();
    // Commas are needed between numbers and refused after the last. With a count of 2, "20,48"
    // gives 20 and 48; "20,48," fails the end check below, and "20, 48" fails because from_chars
    // skips no spaces.
    while (numbers.size() < count) {
        int n = 0;
        auto [next, error] = std::from_chars(p, end, n);
        if (error != std::errc() || n < 0 || n > 999) return std::nullopt;
        numbers.push_back(n);
        p = next;
        if (numbers.size() < count) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
    }
    if (p != end) return std::nullopt;
    return numbers;
}

// Turns the exception into a message, since the commands answer with a status. The caller must
// test the result before using the font.
std::optional<ScreenFont> font_of(Board& board, std::string& problem) {
    try {
        return ScreenFont::of(board);
    } catch (const std::runtime_error& e) {
        problem = std::string("the screen is read through the image's font, and ") + e.what();
        return std::nullopt;
    }
}

// What expect-screen and expect-not-screen look for: "TEXT" [at X,Y] [double] [KEYWORD DURATION].
struct ScreenQuery {
    // Without a place the whole screen is searched.
    std::optional<TextPlace> at;
    int scale = 1;
    Time duration = 0;
    // One byte for each character, so its size is also the number of cells the text takes.
    std::string wanted;  // the text in the panel's charset
    std::optional<ScreenFont> font;
};

// The query of `line`, or the status that refuses it: its usage, a place or duration that is
// none, a screen that cannot be read.
std::variant<ScreenQuery, ScriptStatus> parse_screen_query(ScriptRunner& runner, const ScriptLine& line,
                                                           const std::string& usage, std::string_view keyword,
                                                           Time duration) {
    const auto& a = line.args;
    if (a.empty() || a[0].empty()) return ScriptStatus::usage(usage);
    ScreenQuery q;
    q.duration = duration;
    // Options may come in any order, and a repeated one replaces the earlier. The word after "at"
    // or the keyword is consumed by ++i; if it is missing, the line is refused with the usage.
    for (std::size_t i = 1; i < a.size(); ++i) {
        if (a[i] == "double") q.scale = 2;
        else if (a[i] == "at" && i + 1 < a.size()) {
            auto xy = parse_numbers(a[++i], 2);
            if (!xy)
                return ScriptStatus::usage("'" + a[i] +
                                           "' is not a place on the screen: give X,Y in pixels, e.g. at 20,48");
            q.at = TextPlace{(*xy)[0], (*xy)[1], 1};
        } else if (a[i] == keyword && i + 1 < a.size()) {
            auto d = parse_duration(a[++i]);
            if (!d) return ScriptStatus::usage(duration_problem(a[i]));
            q.duration = *d;
        } else {
            return ScriptStatus::usage(usage);
        }
    }
    // Done after the loop because "double" may stand before or after "at".
    if (q.at) q.at->scale = q.scale;
    std::string problem;
    // The font is looked for last, so a mistake in the line is reported even when the screen
    // cannot be read.
    q.font = font_of(runner.board(), problem);
    if (!q.font) return ScriptStatus::failed(problem);
    q.wanted = utf8_text_to_latin1(a[0]);
    return q;
}

// expect-screen "TEXT" [at X,Y] [double] [within DURATION]
ScriptStatus expect_screen(ScriptRunner& runner, const ScriptLine& line) {
    static const std::string kUsage = "usage: expect-screen \"TEXT\" [at X,Y] [double] [within DURATION]";
    auto parsed = parse_screen_query(runner, line, kUsage, "within", kDefaultWithin);
    if (const ScriptStatus* refused = std::get_if<ScriptStatus>(&parsed)) return *refused;
    const ScreenQuery& q = std::get<ScreenQuery>(parsed);
    const std::optional<TextPlace>& at = q.at;
    const int scale = q.scale;
    const Time within = q.duration;
    const std::string& wanted = q.wanted;
    const std::optional<ScreenFont>& font = q.font;
    const auto& a = line.args;

    Board& board = runner.board();
    Time next_look = board.now();
    bool shown = false;
    // Compares at the exact place if one was given, and otherwise accepts the text anywhere at the
    // wanted size. The result also stays in shown, which is read after the run.
    auto look = [&] {
        const Picture picture = board.panel();
        return shown = at ? font->shows(picture, *at, wanted) : !font->find(picture, wanted, scale).empty();
    };
    // The first look comes before the board runs, so text already on the screen takes no virtual
    // time.
    if (!look())
        runner.run_board_until(later(board.now(), within), [&] {
            // However often the runner asks, the panel is read at most once in each kLookEvery: a
            // look at 100 ms puts the next at 110 ms or later.
            if (board.now() < next_look) return false;
            next_look = later(board.now(), kLookEvery);
            return look();
        });
    // A run cut short is not a failed expectation, so no message is made for it.
    if (shown || runner.cut_short()) return {};

    // Taken afresh after the run, so every part of the message describes the same final screen.
    const Picture picture = board.panel();
    const std::string size = scale == 2 ? " (double)" : "";
    std::string message = "expected \"" + a[0] + "\"" + size +
                          (at ? " at " + std::to_string(at->x) + "," + std::to_string(at->y) : " on the screen") +
                          " within " + format_duration(within);
    if (at) {
        // Reads as many cells as the wanted text has, so the two can be compared side by side.
        message += "; there the screen shows \"" +
                   screen_text_utf8(font->read(picture, *at, static_cast<int>(wanted.size()))) + "\"";
        // The text was not at its place, so any find here is a different one and hints at wrong
        // coordinates.
        const std::vector<TextPlace> elsewhere = font->find(picture, wanted, scale);
        if (!elsewhere.empty()) message += " (the text is at " + describe_place(elsewhere.front()) + ")";
    }
    // The text at the other size is the likeliest slip of all: say so before the whole screen.
    if (const std::vector<TextPlace> resized = font->find(picture, wanted, 3 - scale); !resized.empty())
        message += std::string("; it looked at ") + (scale == 2 ? "double" : "normal") +
                   " size only, and the text is at " + describe_place(resized.front()) +
                   (scale == 2 ? " (leave out double)" : " (add double)");
    return ScriptStatus::failed(message + "; the screen's text:\n" + describe_screen(font->read_screen(picture), "  "));
}

// expect-not-screen "TEXT" [at X,Y] [double] [for DURATION]
ScriptStatus expect_not_screen(ScriptRunner& runner, const ScriptLine& line) {
    static const std::string kUsage = "usage: expect-not-screen \"TEXT\" [at X,Y] [double] [for DURATION]";
    // The default duration is 0, which makes the check a single look at the present screen.
    auto parsed = parse_screen_query(runner, line, kUsage, "for", 0);
    if (const ScriptStatus* refused = std::get_if<ScriptStatus>(&parsed)) return *refused;
    const ScreenQuery& q = std::get<ScreenQuery>(parsed);
    const std::optional<TextPlace>& at = q.at;
    const int scale = q.scale;
    const Time during = q.duration;
    const std::string& wanted = q.wanted;
    const std::optional<ScreenFont>& font = q.font;
    const auto& a = line.args;

    Board& board = runner.board();
    std::optional<TextPlace> seen;
    std::optional<Time> seen_at;
    Time next_look = board.now();
    // The pacing is inside this look, unlike in expect_screen. The first call always reads the
    // panel, as next_look starts at the present time.
    auto look = [&] {
        if (board.now() < next_look) return false;
        next_look = later(board.now(), kLookEvery);
        const Picture picture = board.panel();
        if (at) {
            if (font->shows(picture, *at, wanted)) seen = at;
        } else if (const std::vector<TextPlace> found = font->find(picture, wanted, scale); !found.empty()) {
            seen = found.front();
        }
        // The time is kept at the moment of the find, for the message.
        if (seen) seen_at = board.now();
        return seen.has_value();
    };
    // Text that is there at once fails without running the board. Otherwise the run goes on for
    // the whole duration unless a look finds the text or something else ends it.
    if (!look() && during > 0) runner.run_board_until(later(board.now(), during), look);
    if (!seen) return {};
    return ScriptStatus::failed("\"" + a[0] + "\" was not to be on the screen, and at " + format_duration(*seen_at) +
                                " it was, at " + describe_place(*seen) + "; the screen's text:\n" +
                                describe_screen(font->read_screen(board.panel()), "  "));
}

// screen-text X,Y,N [double]
ScriptStatus screen_text(ScriptRunner& runner, const ScriptLine& line) {
    const auto& a = line.args;
    if (a.empty() || a.size() > 2 || (a.size() == 2 && a[1] != "double"))
        return ScriptStatus::usage(
            "usage: screen-text X,Y,N [double] (the N cells from X,Y, e.g. screen-text 20,48,11)");
    // N shares the limit of 999 with the coordinates, and 0 is refused as there would be nothing
    // to read. "20,48,11" with double reads 11 cells of double size from x 20, y 48.
    auto xyn = parse_numbers(a[0], 3);
    if (!xyn || (*xyn)[2] == 0)
        return ScriptStatus::usage("'" + a[0] +
                                   "' is not X,Y,N: a place in pixels and a number of cells, e.g. 20,48,11");
    std::string problem;
    const std::optional<ScreenFont> font = font_of(runner.board(), problem);
    if (!font) return ScriptStatus::failed(problem);
    const TextPlace place{(*xyn)[0], (*xyn)[1], a.size() == 2 ? 2 : 1};
    return ScriptStatus::ok(screen_text_utf8(font->read(runner.board().panel(), place, (*xyn)[2])));
}

}  // namespace

// Gives the paths in the script's order, repeated ones included. A screenshot line with the wrong
// number of arguments is passed over here, and the command itself refuses it with its usage.
std::vector<std::string> screenshot_files(const std::vector<ScriptLine>& lines) {
    std::vector<std::string> files;
    for (const ScriptLine& line : lines)
        if (line.command == "screenshot" && line.args.size() == 1) files.push_back(line.args[0]);
    return files;
}

void add_display_commands(ScriptRunner& runner) {
    runner.add_command("screenshot", [](ScriptRunner& r, const ScriptLine& line) -> ScriptStatus {
        if (line.args.size() != 1) return ScriptStatus::usage("usage: screenshot FILE.png");
        try {
            // A picture that cannot be saved is a failed command, not wrong usage, which the
            // socket reports as a different error class.
            save_png(r.board().panel(), line.args[0]);
        } catch (const std::runtime_error& e) { return ScriptStatus::failed(e.what()); }
        return {};
    });
    runner.add_command("expect-screen", expect_screen);
    runner.add_command("expect-not-screen", expect_not_screen);
    runner.add_command("screen-text", screen_text);
}

}  // namespace emu

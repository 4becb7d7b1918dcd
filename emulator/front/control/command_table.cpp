#include "front/control/command_table.hpp"

#include <algorithm>

namespace emu {
namespace {

using Form = ArgumentForm;
using Reach = Command::Reach;

}  // namespace

const std::vector<Command>& command_table() {
    // clang-format off
    static const std::vector<Command> table = {
        {"wait", "wait DURATION", {{"duration", Form::Value, true}}, "run for that long"},
        {"at", "at TIME", {{"time", Form::Value, true}},
         "run until virtual time TIME, to the tick (`12.000015625s`); a TIME before the present is refused"},
        {"type", "type \"TEXT\"", {{"text", Form::Bytes, true}},
         "bytes into UART0's receiver, at the line rate (`\\n`, `\\r`, `\\t`, `\\\\`, `\\\"`, `\\xNN`)"},
        {"expect", "expect \"TEXT\" [within DURATION]", {{"text", Form::Bytes, true}, {"within", Form::Keyword, false}},
         "run until TEXT appears in the serial output after the previous match (default within 10 s), else fail "
         "with what did come"},
        {"expect-no-serial", "expect-no-serial [for DURATION]", {{"for", Form::Keyword, false}},
         "run for DURATION (default 2 s) and fail, showing what came, if anything comes on the serial line meanwhile"},
        {"drop-typed", "drop-typed", {},
         "the bytes typed that UART0 has not taken in yet are dropped, as when a new client takes the console"},
        {"press", "press KEY [HOLD]", {{"key", Form::Value, true}, {"hold", Form::Value, false}},
         "KEY (`0`-`9`, `A`-`F`) down for HOLD (default 120ms) while the board runs, then up"},
        {"hold", "hold KEY", {{"key", Form::Value, true}}, "the key down until its release"},
        {"release", "release KEY", {{"key", Form::Value, true}}, "the key held up again"},
        {"bounce", "bounce KEY DURATION", {{"key", Form::Value, true}, {"duration", Form::Value, true}},
         "the key's contact chatters for DURATION and ends open: a press shorter than the debounce"},
        {"chatter", "chatter KEY DURATION", {{"key", Form::Value, true}, {"duration", Form::Value, true}},
         "as `bounce`, but the command returns at once"},
        {"expect-screen", "expect-screen \"TEXT\" [at X,Y] [double] [within DURATION]",
         {{"text", Form::Text, true}, {"at", Form::PlaceKeyword, false}, {"double", Form::Flag, false},
          {"within", Form::Keyword, false}},
         "run until the panel shows TEXT in the kiosk's font (default within 10 s), at normal size unless `double`: "
         "with `at`, in the cells from pixel X,Y; without, anywhere on the screen; else fail, showing what the cells "
         "hold, where the text is at the other size if it is, and every line of text on the screen"},
        {"expect-not-screen", "expect-not-screen \"TEXT\" [at X,Y] [double] [for DURATION]",
         {{"text", Form::Text, true}, {"at", Form::PlaceKeyword, false}, {"double", Form::Flag, false},
          {"for", Form::Keyword, false}},
         "fail if the panel shows TEXT (as `expect-screen` reads it) now or, with `for`, at any look while the board "
         "runs for DURATION"},
        {"screen-text", "screen-text X,Y,N [double]",
         {{"at", Form::Place, true}, {"count", Form::Count, true}, {"double", Form::Flag, false}},
         "the N cells from X,Y (a blank cell reads as a space, one that shows no glyph as `▒`): a script prints "
         "them on stderr, the socket returns them as `text`"},
        {"screenshot", "screenshot FILE.png", {{"file", Form::Value, false}},
         "the panel's picture now, 320×240 8-bit grey, into FILE; over the socket without `file`, its PNG bytes in "
         "base64 as `png`"},
        {"expect-spoken", "expect-spoken \"TEXT\" [within DURATION]",
         {{"text", Form::Text, true}, {"within", Form::Keyword, false}},
         "run until the kiosk has said TEXT: the units its speech engine plays for TEXT have been played, one after "
         "another, since the previous match (default within 60 s); else fail, naming the units due and those played"},
        {"until-quiet", "until-quiet [DURATION]", {{"duration", Form::Value, false}},
         "run until the firmware has fed the sound interface nothing for DURATION (default 300ms; at most 10 "
         "minutes): the end of what it was saying, pauses included; if nothing has played yet (at power-on), its "
         "first sound is waited for"},
        {"clock", "clock YYYY-MM-DDTHH:MM:SS [NEXT-CARRY]",
         {{"date-time", Form::Value, true}, {"next-carry", Form::Value, false}},
         "set the real-time clock, its seconds next carrying at the virtual time NEXT-CARRY"},
        {"exception", "exception undef|swi|pabort|dabort|fiq", {{"kind", Form::Value, true}},
         "the processor takes that exception at the next instruction boundary (`fiq` even with the CPSR's F bit "
         "set, as if the line could not be masked: it shows where an FIQ would lead)"},
        {"poke", "poke ADDRESS HEX", {{"address", Form::Value, true}, {"bytes", Form::Value, true}},
         "the debugger's write of bytes (ADDRESS with 0x, the bytes as hex digits: `01FF`): SDRAM and SRAM as they are, a device register by "
         "one access"},
        {"set-register", "set-register NAME VALUE", {{"name", Form::Value, true}, {"value", Form::Value, true}},
         "the debugger's write of `r0`..`r12`, `sp`, `lr`, `pc`, `cpsr`, `spsr` or a mode's own register by the probe's "
         "name (`sp_irq`, `lr_svc`, `r8_fiq`, `spsr_abt`, ...)"},
        {"reset", "reset", {}, "the reset button: the board power-cycles and the kiosk starts again; the clock keeps its time"},
        {"save-state", "save-state FILE", {{"file", Form::Value, true}},
         "a snapshot of the whole board now ([the desk](desk.md))"},
        {"load-state", "load-state FILE", {{"file", Form::Value, true}},
         "the board goes on from a snapshot of the same image and memory images, as `--load-state` starts from one"},
        {"trace", "trace on|off", {{"state", Form::Value, true}}, "pause the `--trace` file or take it up again"},
        {"quit", "quit", {}, "end the run"},

        {"qmp_capabilities", "", {{"enable", Form::Json, false}},
         "end the capabilities negotiation that every session starts with; `enable` lists what to turn on of what "
         "the greeting offers (`oob`: `exec-oob` requests run at once, even while a command runs the board)",
         Reach::Socket},
        {"query-commands", "", {}, "this table", Reach::Socket},
        {"query-status", "", {},
         "`virtual_seconds` (virtual time now), `board_stopped`, and `rtc`, the clock's date and time",
         Reach::Socket},
        {"query-stats", "", {}, "what `--stats` writes", Reach::Socket},
        {"query-screen", "", {}, "every line of text on the screen, as `text`: [{`x`, `y`, `double`, `text`}, ...]",
         Reach::Socket},
        {"query-serial", "", {{"since", Form::Value, false}},
         "the serial output (`text`) from the mark `since` a previous reply gave, and the `mark` now", Reach::Socket},
        {"query-units", "", {{"since", Form::Value, false}},
         "the units played (`units`: [{`name`, `number`}, ...]) from the mark `since`, and the `mark` now",
         Reach::Socket},
        {"register", "", {{"name", Form::Value, true}},
         "a peripheral register by `name`, as the manual names it: its `address`, `value` and `fields`, read "
         "without side effects (a look at `URXH0` takes no byte)",
         Reach::Socket},
        {"wait-event", "", {{"event", Form::Value, true}, {"within", Form::Keyword, false}},
         "run until the board sends the event named `event` (default within 10 s) and return it as `event`; else "
         "fail",
         Reach::Socket},
        {"cancel", "", {},
         "out of band (`exec-oob`): the command running now ends where the board is, with the error `Cancelled`",
         Reach::Socket, true},
    };
    // clang-format on
    return table;
}

const Command* socket_command(std::string_view name) {
    for (const Command& command : command_table())
        if (command.reach != Reach::Script && name == command.name) return &command;
    return nullptr;
}

namespace {

RefusedRequest bad_arguments(std::string desc) { return {"GenericError", std::move(desc)}; }

std::string list_of(const Command& command) {
    if (command.arguments.empty()) return "it takes none";
    std::string names;
    for (const CommandArgument& a : command.arguments)
        names += (names.empty() ? "" : ", ") + std::string(a.name) + (a.required ? "" : " (optional)");
    return "its arguments: " + names;
}

// The console's bytes of a text: JSON texts are Unicode, and the console's character set is
// ISO 8859-1, each character the byte of the same number.
std::string console_bytes(const std::string& utf8, const std::string& what) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) bytes.push_back(static_cast<char>(c));
        else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size())
            bytes.push_back(static_cast<char>((c & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        else
            throw bad_arguments("'" + what +
                                "' holds a character beyond U+00FF, and the console's bytes are ISO 8859-1 "
                                "(U+0000 to U+00FF, each the byte of that number)");
    }
    return bytes;
}

std::string value_word(const nlohmann::json& value, const std::string& name) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return value.dump();
    throw bad_arguments("'" + name + "' must be a string or a number");
}

int whole_number(const nlohmann::json& value, const std::string& name) {
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 999)
        throw bad_arguments("'" + name + "' must be a whole number from 0 to 999");
    return value.get<int>();
}

std::string place_word(const nlohmann::json& value, const std::string& name) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_array() && value.size() == 2)
        return std::to_string(whole_number(value[0], name)) + "," + std::to_string(whole_number(value[1], name));
    throw bad_arguments("'" + name + "' must be a place [X, Y] in pixels, e.g. [20, 48]");
}

std::string text_of(const nlohmann::json& value, const std::string& name) {
    if (!value.is_string()) throw bad_arguments("'" + name + "' must be a string");
    return value.get<std::string>();
}

}  // namespace

ScriptLine script_line(const Command& command, const nlohmann::json& arguments) {
    ScriptLine line{0, command.name, {}};
    for (const auto& item : arguments.items()) {
        const std::string& key = item.key();
        if (std::none_of(command.arguments.begin(), command.arguments.end(),
                         [&](const CommandArgument& a) { return key == a.name; }))
            throw bad_arguments(std::string(command.name) + " has no argument '" + key + "'; " + list_of(command));
    }
    for (const CommandArgument& a : command.arguments) {
        if (!arguments.contains(a.name)) {
            if (a.required)
                throw bad_arguments(std::string(command.name) + " needs '" + a.name + "'; " + list_of(command));
            continue;
        }
        const nlohmann::json& value = arguments[a.name];
        switch (a.form) {
            case Form::Value: line.args.push_back(value_word(value, a.name)); break;
            case Form::Text: line.args.push_back(text_of(value, a.name)); break;
            case Form::Bytes: line.args.push_back(console_bytes(text_of(value, a.name), a.name)); break;
            case Form::Keyword:
                line.args.push_back(a.name);
                line.args.push_back(value_word(value, a.name));
                break;
            case Form::Flag:
                if (!value.is_boolean()) throw bad_arguments("'" + std::string(a.name) + "' must be true or false");
                if (value.get<bool>()) line.args.push_back(a.name);
                break;
            case Form::PlaceKeyword: line.args.push_back(a.name); [[fallthrough]];
            case Form::Place: line.args.push_back(place_word(value, a.name)); break;
            case Form::Count: line.args.back() += "," + std::to_string(whole_number(value, a.name)); break;
            case Form::Json: break;
        }
    }
    return line;
}

nlohmann::json commands_json() {
    nlohmann::json list = nlohmann::json::array();
    for (const Command& command : command_table()) {
        if (command.reach == Reach::Script) continue;
        nlohmann::json arguments = nlohmann::json::array();
        for (const CommandArgument& a : command.arguments)
            arguments.push_back({{"name", a.name}, {"optional", !a.required}});
        nlohmann::json entry = {{"name", command.name}, {"arguments", arguments}, {"what", command.what}};
        if (*command.syntax) entry["script"] = command.syntax;
        if (command.out_of_band) entry["allow-oob"] = true;
        list.push_back(entry);
    }
    return list;
}

std::string commands_markdown() {
    std::string table = "| script | over the socket | what |\n|---|---|---|\n";
    for (const Command& command : command_table()) {
        std::string socket;
        if (command.reach != Reach::Script) {
            socket = "`" + std::string(command.name) + "`";
            for (std::size_t k = 0; k < command.arguments.size(); ++k) {
                const CommandArgument& a = command.arguments[k];
                socket += std::string(k == 0 ? " " : ", ") + a.name + (a.required ? "" : "?");
            }
        }
        const std::string script = *command.syntax ? "`" + std::string(command.syntax) + "`" : "";
        std::string what = command.what;
        // A table cell holds no bare bar: the syntax's alternatives are escaped.
        std::string cell;
        for (char c : script) cell += c == '|' ? std::string("\\|") : std::string(1, c);
        table += "| " + cell + " | " + socket + " | " + what + " |\n";
    }
    return table;
}

}  // namespace emu

#include "front/control/control_session.hpp"

#include "front/files/panel_png.hpp"
#include "front/debugger/register_view.hpp"
#include "front/control/screen_text.hpp"
#include "front/host/serial_charset.hpp"

#include <algorithm>

namespace emu {
namespace {

constexpr int kProtocolVersion = 1;

// How a named argument becomes words of the script command.
enum class Form {
    Value,         // a string or a number, as the script writes it ("4", "200ms", 0.5)
    Text,          // a text of characters (what the screen shows, what is spoken)
    Bytes,         // a text of console bytes: each character U+0000 to U+00FF is that byte
    Keyword,       // "within": the word, then the value
    Flag,          // "double": the word, when true
    Place,         // [X, Y] or "X,Y"
    PlaceKeyword,  // "at", then the place
    Count,         // N, joined to the place before it: "X,Y,N"
};
struct Parameter {
    const char* name;
    Form form;
    bool required;
};
struct CommandForm {
    const char* name;
    std::vector<Parameter> parameters;
};

const std::vector<CommandForm>& script_commands() {
    static const std::vector<CommandForm> forms = {
        {"wait", {{"duration", Form::Value, true}}},
        {"type", {{"text", Form::Bytes, true}}},
        {"expect", {{"text", Form::Bytes, true}, {"within", Form::Keyword, false}}},
        {"exception", {{"kind", Form::Value, true}}},
        {"press", {{"key", Form::Value, true}, {"hold", Form::Value, false}}},
        {"hold", {{"key", Form::Value, true}}},
        {"release", {{"key", Form::Value, true}}},
        {"bounce", {{"key", Form::Value, true}, {"duration", Form::Value, true}}},
        {"reset", {}},
        {"save-state", {{"file", Form::Value, true}}},
        {"trace", {{"state", Form::Value, true}}},
        {"until-quiet", {{"duration", Form::Value, false}}},
        {"expect-screen", {{"text", Form::Text, true}, {"at", Form::PlaceKeyword, false}, {"double", Form::Flag, false},
                           {"within", Form::Keyword, false}}},
        {"screen-text", {{"at", Form::Place, true}, {"count", Form::Count, true}, {"double", Form::Flag, false}}},
        {"expect-spoken", {{"text", Form::Text, true}, {"within", Form::Keyword, false}}},
    };
    return forms;
}

// Queries and commands of the socket alone, with the names of their arguments.
const std::vector<CommandForm>& socket_commands() {
    static const std::vector<CommandForm> forms = {
        {"query-commands", {}},
        {"query-status", {}},
        {"query-stats", {}},
        {"query-screen", {}},
        {"query-serial", {{"since", Form::Value, false}}},
        {"query-units", {{"since", Form::Value, false}}},
        {"screenshot", {{"file", Form::Value, false}}},
        {"register", {{"name", Form::Value, true}}},
        {"quit", {}},
    };
    return forms;
}

const CommandForm* form_of(const std::string& name) {
    for (const auto* forms : {&script_commands(), &socket_commands()})
        for (const CommandForm& form : *forms)
            if (name == form.name) return &form;
    return nullptr;
}

// A request refused: the error class and the description of the reply.
struct RefusedRequest {
    std::string error_class;
    std::string desc;
};
RefusedRequest bad_arguments(std::string desc) { return {"GenericError", std::move(desc)}; }

std::string list_of(const CommandForm& form) {
    if (form.parameters.empty()) return "it takes none";
    std::string names;
    for (const Parameter& p : form.parameters) names += (names.empty() ? "" : ", ") + std::string(p.name) + (p.required ? "" : " (optional)");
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
            throw bad_arguments("'" + what + "' holds a character beyond U+00FF, and the console's bytes are ISO 8859-1 "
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

// The script line a command's named arguments make.
ScriptLine script_line(const CommandForm& form, const nlohmann::json& arguments) {
    ScriptLine line{0, form.name, {}};
    for (const auto& argument : arguments.items()) {
        const std::string& key = argument.key();
        if (std::none_of(form.parameters.begin(), form.parameters.end(), [&](const Parameter& p) { return key == p.name; }))
            throw bad_arguments(std::string(form.name) + " has no argument '" + key + "'; " + list_of(form));
    }
    for (const Parameter& p : form.parameters) {
        if (!arguments.contains(p.name)) {
            if (p.required) throw bad_arguments(std::string(form.name) + " needs '" + p.name + "'; " + list_of(form));
            continue;
        }
        const nlohmann::json& value = arguments[p.name];
        switch (p.form) {
            case Form::Value: line.args.push_back(value_word(value, p.name)); break;
            case Form::Text:
                if (!value.is_string()) throw bad_arguments("'" + std::string(p.name) + "' must be a string");
                line.args.push_back(value.get<std::string>());
                break;
            case Form::Bytes:
                if (!value.is_string()) throw bad_arguments("'" + std::string(p.name) + "' must be a string");
                line.args.push_back(console_bytes(value.get<std::string>(), p.name));
                break;
            case Form::Keyword:
                line.args.push_back(p.name);
                line.args.push_back(value_word(value, p.name));
                break;
            case Form::Flag:
                if (!value.is_boolean()) throw bad_arguments("'" + std::string(p.name) + "' must be true or false");
                if (value.get<bool>()) line.args.push_back(p.name);
                break;
            case Form::PlaceKeyword: line.args.push_back(p.name); [[fallthrough]];
            case Form::Place: line.args.push_back(place_word(value, p.name)); break;
            case Form::Count: line.args.back() += "," + std::to_string(whole_number(value, p.name)); break;
        }
    }
    return line;
}

std::size_t since_of(const nlohmann::json& arguments) {
    if (!arguments.contains("since")) return 0;
    const nlohmann::json& since = arguments["since"];
    if (!since.is_number_unsigned()) throw bad_arguments("'since' must be a mark a previous reply gave (a whole number)");
    return since.get<std::size_t>();
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16 |
                                (i + 1 < bytes.size() ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out.push_back(kDigits[n >> 18 & 63]);
        out.push_back(kDigits[n >> 12 & 63]);
        out.push_back(i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kDigits[n & 63] : '=');
    }
    return out;
}

// A reply as a line: a text that is no UTF-8 after all is sent with U+FFFD where it fails,
// never refused.
std::string line_of(const nlohmann::json& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string serial_text(const std::string& bytes) {
    std::string text;
    for (char c : bytes) text += latin1_to_utf8(static_cast<std::uint8_t>(c));
    return text;
}

}  // namespace

ControlSession::ControlSession(ScriptRunner& runner, const UnitRecorder& recorder, std::function<nlohmann::json()> stats)
    : runner_(runner), recorder_(recorder), stats_(std::move(stats)) {}

nlohmann::json ControlSession::error(const std::string& error_class, const std::string& desc) {
    // Messages quote what the board sent, in its ISO 8859-1, beside the client's own UTF-8.
    return {{"error", {{"class", error_class}, {"desc", mixed_text_to_utf8(desc)}}}};
}

nlohmann::json ControlSession::greeting() const {
    nlohmann::json commands = nlohmann::json::array();
    for (const auto* forms : {&script_commands(), &socket_commands()})
        for (const CommandForm& form : *forms) commands.push_back(form.name);
    return {{"s3cev40", {{"version", kProtocolVersion}, {"virtual_seconds", to_seconds(runner_.board().now())},
                         {"commands", commands}}}};
}

ControlSession::Reply ControlSession::handle(const std::string& line) {
    Reply reply;
    nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
        reply.message = error("GenericError", "a request is one JSON object a line: {\"execute\": COMMAND, \"arguments\": {...}}");
        return reply;
    }
    if (!request.contains("execute") || !request["execute"].is_string()) {
        reply.message = error("GenericError", "the request names no command: give {\"execute\": COMMAND}");
    } else if (request.contains("arguments") && !request["arguments"].is_object()) {
        reply.message = error("GenericError", "\"arguments\" must be an object of named arguments");
    } else {
        const nlohmann::json arguments = request.value("arguments", nlohmann::json::object());
        try {
            reply.message = {{"return", execute(request["execute"].get<std::string>(), arguments, reply)}};
        } catch (const RefusedRequest& refusal) {
            reply.message = error(refusal.error_class, refusal.desc);
        } catch (const std::exception& e) {
            reply.message = error("GenericError", e.what());
        }
    }
    if (request.contains("id")) reply.message["id"] = request["id"];
    return reply;
}

nlohmann::json ControlSession::execute(const std::string& command, const nlohmann::json& arguments, Reply& reply) {
    const CommandForm* form = form_of(command);
    if (!form) throw RefusedRequest{"CommandNotFound", "no command '" + command + "': query-commands lists them"};
    const auto is_script_command = [&] {
        return std::any_of(script_commands().begin(), script_commands().end(),
                           [&](const CommandForm& f) { return &f == form; });
    };
    if (is_script_command()) return run_script_command(command, arguments, reply);
    (void)script_line(*form, arguments);  // the arguments' names are checked alike

    Board& board = runner_.board();
    if (command == "query-commands") {
        nlohmann::json list = nlohmann::json::array();
        for (const auto* forms : {&script_commands(), &socket_commands()})
            for (const CommandForm& f : *forms) list.push_back({{"name", f.name}});
        return list;
    }
    if (command == "query-status") return {{"virtual_seconds", to_seconds(board.now())}, {"board_stopped", runner_.board_stopped()}};
    if (command == "query-stats") return stats_();
    if (command == "query-screen") {
        nlohmann::json runs = nlohmann::json::array();
        for (const TextRun& run : ScreenFont::of(board).read_screen(board.panel()))
            runs.push_back({{"x", run.place.x}, {"y", run.place.y}, {"double", run.place.scale == 2},
                            {"text", screen_text_utf8(run.text)}});
        return {{"text", runs}};
    }
    if (command == "query-serial") {
        const std::string& output = runner_.serial_output();
        const std::size_t since = std::min(since_of(arguments), output.size());
        return {{"text", serial_text(output.substr(since))}, {"mark", output.size()}};
    }
    if (command == "query-units") {
        const std::vector<std::size_t>& units = recorder_.units();
        const std::size_t since = std::min(since_of(arguments), units.size());
        return {{"units", UnitRecorder::json({units.begin() + static_cast<std::ptrdiff_t>(since), units.end()})},
                {"mark", units.size()}};
    }
    if (command == "register") {  // read without its effects, as the debugger's `monitor reg`
        const std::string name = value_word(arguments["name"], "name");
        const std::optional<RegisterView> view = find_register(board, name);
        if (!view)
            throw bad_arguments("the board has no register '" + name + "': names are the manual's (IISCON, ULCON0, PDATG)");
        nlohmann::json fields = nlohmann::json::object();
        for (const FieldView& f : view->fields) fields[std::string(f.name)] = f.value;
        return {{"name", view->name}, {"block", view->block}, {"address", view->address},
                {"value", view->value ? nlohmann::json(*view->value) : nlohmann::json(nullptr)}, {"fields", fields}};
    }
    if (command == "screenshot") {
        if (arguments.contains("file")) return run_script_command(command, arguments, reply);
        return {{"png", base64(png_bytes(board.panel()))}};
    }
    reply.quit = true;  // quit
    return nlohmann::json::object();
}

nlohmann::json ControlSession::run_script_command(const std::string& command, const nlohmann::json& arguments, Reply& reply) {
    const CommandForm* form = form_of(command);
    // screenshot FILE is the script's, under the socket's own name.
    static const CommandForm kScreenshotFile{"screenshot", {{"file", Form::Value, true}}};
    const ScriptLine line = script_line(command == "screenshot" ? kScreenshotFile : *form, arguments);
    std::string reading;
    switch (runner_.run_command(line, reading)) {
        case ScriptRunner::Result::Finished:
            return reading.empty() ? nlohmann::json::object() : nlohmann::json{{"text", reading}};
        case ScriptRunner::Result::Quit: reply.quit = true; return nlohmann::json::object();
        case ScriptRunner::Result::BadUsage: throw bad_arguments(runner_.failure());
        case ScriptRunner::Result::Failed: throw RefusedRequest{"CommandFailed", runner_.failure()};
        case ScriptRunner::Result::Interrupted:
            reply.interrupted = true;
            throw RefusedRequest{"Interrupted", "the emulator is ending the run (it was sent a signal)"};
        case ScriptRunner::Result::BoardStopped: {
            const auto& warnings = runner_.board().diagnostics.warnings();
            throw RefusedRequest{"BoardStopped", "the firmware stopped the board" +
                                              (warnings.empty() ? std::string() : " (" + warnings.back() + ")") +
                                              ": reset it to go on"};
        }
    }
    return nlohmann::json::object();
}

bool serve_control(ControlChannel& channel, ControlSession& session, ScriptRunner& runner,
                   const std::function<bool()>& stop) {
    for (;;) {
        if (runner.board().now() >= runner.deadline()) return true;
        std::optional<ControlChannel::Message> message = channel.next(stop);
        if (!message) return false;
        switch (message->kind) {
            case ControlChannel::Message::Connected: channel.send(line_of(session.greeting())); break;
            case ControlChannel::Message::Left: break;
            case ControlChannel::Message::TooLong:
                channel.send(line_of(ControlSession::error("GenericError", "the line is longer than " +
                                                                       std::to_string(ControlChannel::kLineLimit) +
                                                                       " bytes: it was skipped to its end")));
                break;
            case ControlChannel::Message::Line: {
                if (message->line.find_first_not_of(" \t") == std::string::npos) break;  // an empty line asks nothing
                ControlSession::Reply reply = session.handle(message->line);
                channel.send(line_of(reply.message));
                if (reply.interrupted) return false;
                if (reply.quit) return true;
                break;
            }
        }
    }
}

}  // namespace emu

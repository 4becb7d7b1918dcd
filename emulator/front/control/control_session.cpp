/*
 * Answers one client's requests in order while events of the board are sent in between. serve
 * takes a message, handle reads it and execute either answers from the board's state or passes a
 * script line to the runner. While the runner works, serve is blocked, and the between_slices hook
 * keeps the connection alive: it sends events, serves cancel and stores other requests in
 * waiting_, which serve empties before it asks the channel again. Failures travel as
 * RefusedRequest up to handle, which makes them error replies.
 */
#include "front/control/control_session.hpp"

#include "front/debugger/register_view.hpp"
#include "front/files/panel_png.hpp"
#include "front/host/serial_charset.hpp"

#include <algorithm>
#include <chrono>

namespace emu {
namespace {

// The protocol lets a server stop reading a client's requests while it holds this many that
// wait for the command running now; an out-of-band request sent after them may wait too.
constexpr std::size_t kWaitingRequests = 8;
constexpr Time kDefaultEventWithin = 10 * kTicksPerSecond;

RefusedRequest bad_arguments(std::string desc) { return {"GenericError", std::move(desc)}; }

// No mark counts as 0, the whole record. Negative numbers and fractions fail the unsigned test; a
// mark beyond the end passes here and is clamped by the caller.
std::size_t since_of(const nlohmann::json& arguments) {
    if (!arguments.contains("since")) return 0;
    const nlohmann::json& since = arguments["since"];
    if (!since.is_number_unsigned())
        throw bad_arguments("'since' must be a mark a previous reply gave (a whole number)");
    return since.get<std::size_t>();
}

// Packs three bytes into 24 bits and writes them as four digits of six bits. Bytes missing from
// the last group count as zero and show as '='. The single byte 0x4D gives n = 0x4D0000, digits 19
// and 16, and so "TQ==".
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

// JSON text must be UTF-8, so each console byte is converted by itself. The cast keeps bytes above
// 127 from being taken as negative numbers.
std::string serial_text(const std::string& bytes) {
    std::string text;
    for (char c : bytes) text += latin1_to_utf8(static_cast<std::uint8_t>(c));
    return text;
}

const char* stop_reason(Board::Outcome outcome) {
    switch (outcome) {
        case Board::Outcome::BusError: return "bus-error";
        case Board::Outcome::Halted: return "main-returned";
        case Board::Outcome::BootStopped: return "no-handler";
        case Board::Outcome::Breakpoint: return "breakpoint";
        default: return "stopped";
    }
}

// Wall time, used only to stamp events; durations and deadlines here are in the board's virtual
// time.
std::int64_t wall_microseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

ControlSession::ControlSession(ControlChannel& channel, ScriptRunner& runner, const UnitRecorder* units,
                               BoardEvents& events, std::function<nlohmann::json()> stats)
    : channel_(channel), runner_(runner), units_(units), events_(events), stats_(std::move(stats)) {
    runner_.between_slices = [this] { between_slices(); };
    // The socket's own command that runs the board: it waits on the events only a session has.
    runner_.add_command("wait-event", [this](ScriptRunner& r, const ScriptLine& line) {
        const auto& a = line.args;
        // Accepts one word, or three with "within" in the middle; a line of two words is refused
        // as usage.
        Time within = kDefaultEventWithin;
        if (a.size() == 3 && a[1] == "within") {
            auto d = parse_duration(a[2]);
            if (!d) return ScriptStatus::usage(duration_problem(a[2]));
            within = *d;
        } else if (a.size() != 1) {
            return ScriptStatus::usage("usage: wait-event NAME [within DURATION]");
        }
        // Emptying arrived_ first means that only an event taken from the queue during this wait
        // can satisfy it. send_events fills it, called by the between_slices hook as the board
        // runs.
        awaited_ = a[0];
        arrived_.reset();
        r.run_board_until(later(r.board().now(), within), [this] { return arrived_.has_value(); });
        // Ends the matching but leaves arrived_ as it is, because execute builds its reply from
        // it.
        awaited_.clear();
        // A run cut short is not reported as an event that failed to come; execute looks at
        // arrived_ again before it answers.
        if (arrived_ || r.cut_short()) return ScriptStatus{};
        return ScriptStatus::failed("no " + a[0] + " event came within " + format_duration(within));
    });
}

// The hook captures this, and the runner is only borrowed, so it must not keep calling into a
// session that is gone.
ControlSession::~ControlSession() { runner_.between_slices = nullptr; }

void ControlSession::send(const nlohmann::json& message) { channel_.send(qmp_line(message)); }

// Empties the queue whether or not a client may hear it: events nobody can receive are dropped,
// not saved. client_left_ is tested besides has_client because a new client can connect while the
// command of the one that left is still ending, and those events are not for it.
void ControlSession::send_events() {
    while (!events_.empty()) {
        BoardEvents::Event event = events_.take();
        // The first match is kept; later events of that name are still sent but do not replace it.
        if (!awaited_.empty() && event.name == awaited_ && !arrived_)
            arrived_ = nlohmann::json{{"event", event.name}, {"data", event.data}};
        // Before the negotiation a client is sent no events.
        if (negotiated_ && channel_.has_client() && !client_left_)
            send(qmp_event(event.name, event.data, wall_microseconds()));
    }
}

// Goes through the event queue, so events already waiting there are sent before SHUTDOWN.
void ControlSession::shutdown(const std::string& reason) {
    events_.add("SHUTDOWN", {{"reason", reason}});
    send_events();
}

// Each client negotiates anew. told_stopped_ is left alone, as it follows the board and not the
// connection.
void ControlSession::connected() {
    negotiated_ = oob_ = client_left_ = false;
    waiting_.clear();
    send(qmp_greeting());
}

ControlSession::Ending ControlSession::serve(const std::function<bool()>& stop) {
    for (;;) {
        // Tested before each message, so no further request is taken once a command has run the
        // board up to its deadline.
        if (runner_.board().now() >= runner_.deadline()) {
            shutdown("time-reached");
            return Ending::TimeReached;
        }
        std::optional<ControlChannel::Message> message;
        // Requests stored while a command ran were sent before whatever the channel still holds,
        // so they go first and replies keep the order of the requests.
        if (!waiting_.empty()) {
            message = std::move(waiting_.front());
            waiting_.pop_front();
        } else {
            message = channel_.next(stop);
        }
        // Only channel_.next gives nothing, and only once stop holds.
        if (!message) {
            shutdown("host-signal");
            return Ending::Signal;
        }
        Outcome outcome;
        handle(*message, outcome);
        if (!outcome.message.is_null() && !client_left_) send(outcome.message);
        if (client_left_) {  // it left while its command ran: the command has ended, unanswered
            client_left_ = false;
            negotiated_ = oob_ = false;
        }
        // Both endings are acted on after the reply was sent, so the client reads the answer to
        // its last request first and SHUTDOWN after it.
        if (outcome.interrupted) {
            shutdown("host-signal");
            return Ending::Signal;
        }
        if (outcome.quit) {
            shutdown("host-qmp-quit");
            return Ending::Quit;
        }
    }
}

// Leaves outcome.message null when there is nothing for serve to send: after a connection or a
// departure, and after an out-of-band request, which sends its own reply.
void ControlSession::handle(const ControlChannel::Message& message, Outcome& outcome) {
    switch (message.kind) {
        case ControlChannel::Message::Connected: connected(); return;
        case ControlChannel::Message::Left:
            negotiated_ = oob_ = false;
            waiting_.clear();
            return;
        case ControlChannel::Message::Refused:
            // The piece was never parsed as a request, so there is no id to give back.
            outcome.message = qmp_error("GenericError", message.text, std::nullopt);
            return;
        case ControlChannel::Message::Value: break;
    }
    auto read = read_request(message.text);
    if (auto* refusal = std::get_if<QmpRefusal>(&read)) {
        outcome.message = qmp_error(refusal->refusal.error_class, refusal->refusal.desc, refusal->id);
        return;
    }
    const QmpRequest& request = std::get<QmpRequest>(read);
    // Reached when no command is running, so even a well-formed cancel is told that there is
    // nothing to cancel.
    if (request.out_of_band) return out_of_band(request);
    try {
        nlohmann::json value = execute(request, outcome);
        // The two handlers below do the same, so that events come before an error reply as well.
        send_events();  // what happened while it ran comes before its reply
        outcome.message = qmp_return(std::move(value), request.id);
    } catch (const RefusedRequest& refusal) {
        send_events();
        outcome.message = qmp_error(refusal.error_class, refusal.desc, request.id);
    } catch (const std::exception& e) {
        send_events();
        outcome.message = qmp_error("GenericError", e.what(), request.id);
    }
}

// Replies directly and not through an Outcome, because it can be called from between_slices while
// another command's Outcome is still being made. The checks go from the session's state to the
// request's details, and the client is told the first that fails.
void ControlSession::out_of_band(const QmpRequest& request) {
    const auto refuse = [&](const std::string& error_class, const std::string& desc) {
        send(qmp_error(error_class, desc, request.id));
    };
    if (!negotiated_) return refuse("CommandNotFound", "Expecting capabilities negotiation with 'qmp_capabilities'");
    if (!oob_)
        return refuse("GenericError",
                      "exec-oob needs the capability oob: enable it with "
                      "{\"execute\": \"qmp_capabilities\", \"arguments\": {\"enable\": [\"oob\"]}}");
    const Command* command = socket_command(request.command);
    if (!command || !command->out_of_band)
        return refuse("GenericError",
                      "'" + request.command + "' does not run out of band (only cancel does): send it with execute");
    if (!request.arguments.empty()) return refuse("GenericError", "cancel takes no arguments");
    if (!running_) return refuse("GenericError", "no command runs now: there is nothing to cancel");
    // This only asks the running command to end. The reply to cancel therefore goes out first, and
    // the cancelled command's own error follows when run_command returns.
    runner_.cancel("cancelled by the client (cancel) at " + format_duration(runner_.board().now()));
    send(qmp_return(nlohmann::json::object(), request.id));
}

// Called by the runner while a command runs the board. Events come first, since the condition
// wait-event waits on is set in send_events.
void ControlSession::between_slices() {
    events_.look();
    send_events();
    // What the client sends meanwhile: out-of-band requests are served at once, the others
    // wait for the command to end, and its leaving ends the command.
    while (std::optional<ControlChannel::Message> message = channel_.next_now(waiting_.size() < kWaitingRequests)) {
        switch (message->kind) {
            case ControlChannel::Message::Left:
                // Holds back replies and events until serve clears it after the command. The
                // stored requests go too, as nobody is left to read their answers.
                client_left_ = true;
                waiting_.clear();
                runner_.cancel("ended, as its client left");
                break;
            case ControlChannel::Message::Value: {
                auto read = read_request(message->text);
                // Parsed here only to find out-of-band requests. Others, malformed ones included,
                // are stored as their raw text and read again by handle, so that their replies
                // come in turn.
                if (auto* request = std::get_if<QmpRequest>(&read); request && request->out_of_band) {
                    out_of_band(*request);
                    break;
                }
                waiting_.push_back(std::move(*message));
                break;
            }
            // A refused piece waits so that its error keeps its place among the replies, and a new
            // client waits for its greeting until the command has ended.
            default: waiting_.push_back(std::move(*message)); break;
        }
    }
}

// Returns the value of the reply or throws the refusal. Negotiation is checked before the name is
// looked up, so an early client hears of the negotiation even for a command that does not exist.
nlohmann::json ControlSession::execute(const QmpRequest& request, Outcome& outcome) {
    const std::string& name = request.command;
    if (!negotiated_ && name != "qmp_capabilities")
        throw RefusedRequest{"CommandNotFound", "Expecting capabilities negotiation with 'qmp_capabilities'"};
    if (negotiated_ && name == "qmp_capabilities")
        throw RefusedRequest{"CommandNotFound", "Capabilities negotiation is already complete, command ignored"};
    const Command* command = socket_command(name);
    if (!command) throw RefusedRequest{"CommandNotFound", "no command '" + name + "': query-commands lists them"};
    if (command->out_of_band)
        throw bad_arguments(name + " runs out of band only: send {\"exec-oob\": \"" + name +
                            "\"} (with the capability oob) while a command runs");
    const nlohmann::json& arguments = request.arguments;
    // Commands shared with the script run through the runner. screenshot without a file is the
    // exception: it falls through to the end, where the picture goes into the reply itself.
    if (command->reach == Command::Reach::Both && !(name == "screenshot" && !arguments.contains("file")))
        return run_script_command(*command, arguments, outcome);
    (void)script_line(*command, arguments);  // the arguments' names are checked alike
    if (name == "wait-event") {
        // The returned value is not needed, but the call throws if the wait failed, was cancelled
        // or was interrupted. Coming back without an event therefore means that the run was cut
        // short.
        run_script_command(*command, arguments, outcome);
        if (!arrived_) throw RefusedRequest{"CommandFailed", "the run reached its end (--for) before the event came"};
        return {{"event", *arrived_}};
    }

    Board& board = runner_.board();
    if (name == "qmp_capabilities") {
        const nlohmann::json enable = arguments.value("enable", nlohmann::json::array());
        if (!enable.is_array()) throw bad_arguments("'enable' must be a list of capabilities, e.g. [\"oob\"]");
        for (const nlohmann::json& capability : enable)
            if (capability != "oob")
                throw bad_arguments("the server offers no capability " + capability.dump() + ": it offers oob");
        // Set only after the whole list has been checked, so a client whose negotiation is refused
        // can try again.
        negotiated_ = true;
        // Every entry was found to be "oob" above, so a list that is not empty enables it.
        oob_ = !enable.empty();
        return nlohmann::json::object();
    }
    if (name == "query-commands") return commands_json();
    if (name == "query-status")
        return {{"virtual_seconds", to_seconds(board.now())},
                {"board_stopped", runner_.board_stopped()},
                {"rtc", board.rtc.date_time()}};
    if (name == "query-stats") return stats_();
    if (name == "query-screen") {
        nlohmann::json runs = nlohmann::json::array();
        for (const TextRun& run : ScreenFont::of(board).read_screen(board.panel()))
            runs.push_back({{"x", run.place.x},
                            {"y", run.place.y},
                            {"double", run.place.scale == 2},
                            {"text", screen_text_utf8(run.text)}});
        return {{"text", runs}};
    }
    if (name == "query-serial") {
        const std::string& output = runner_.serial_output();
        // Clamped because substr throws when it starts past the end. With 120 bytes of output, a
        // mark of 100 gives the last 20 and a mark of 500 gives an empty text; both replies carry
        // the mark 120.
        const std::size_t since = std::min(since_of(arguments), output.size());
        // The mark counts console bytes, not the characters or UTF-8 bytes of the text, so a
        // client must hand it back as it came.
        return {{"text", serial_text(output.substr(since))}, {"mark", output.size()}};
    }
    if (name == "query-units") {
        // Without a recorder the reply keeps its shape, so a client needs no special case.
        if (!units_) return {{"units", nlohmann::json::array()}, {"mark", 0}};
        const std::vector<std::size_t>& units = units_->units();
        const std::size_t since = std::min(since_of(arguments), units.size());
        return {{"units", UnitRecorder::json({units.begin() + static_cast<std::ptrdiff_t>(since), units.end()})},
                {"mark", units.size()}};
    }
    if (name == "register") {  // read without its effects, as the debugger's `monitor reg`
        // script_line has already refused a request without a required argument. A name given as a
        // number is looked up by its JSON text.
        const std::string register_name =
            arguments["name"].is_string() ? arguments["name"].get<std::string>() : arguments["name"].dump();
        const std::optional<RegisterView> view = find_register(board, register_name);
        if (!view)
            throw bad_arguments("the board has no register '" + register_name +
                                "': names are the manual's (IISCON, ULCON0, PDATG)");
        nlohmann::json fields = nlohmann::json::object();
        for (const FieldView& f : view->fields) fields[std::string(f.name)] = f.value;
        return {{"name", view->name},
                {"block", view->block},
                {"address", view->address},
                {"value", view->value ? nlohmann::json(*view->value) : nlohmann::json(nullptr)},
                {"fields", fields}};
    }
    if (name == "screenshot") return {{"png", base64(png_bytes(board.panel()))}};
    throw RefusedRequest{"CommandNotFound", "no command '" + name + "' is served here"};
}

// Runs one script line and turns the runner's result into a reply value or a RefusedRequest. The
// line is built before running_ is set, so wrong arguments throw without leaving the session
// marked as busy.
nlohmann::json ControlSession::run_script_command(const Command& command, const nlohmann::json& arguments,
                                                  Outcome& outcome) {
    const ScriptLine line = script_line(command, arguments);
    std::string reading;
    // Only between these two assignments does out_of_band accept a cancel.
    running_ = true;
    const ScriptRunner::Result result = runner_.run_command(line, reading);
    running_ = false;
    // Picks up what happened after the last slice; handle sends it before the reply.
    events_.look();
    // STOP is added once, when the board goes from running to stopped. told_stopped_ then follows
    // the board's state, so a stop after a reset is told again, while commands sent to a stopped
    // board do not repeat it.
    if (runner_.board_stopped() && !told_stopped_) {
        const auto& warnings = runner_.board().diagnostics.warnings();
        events_.add("STOP", {{"reason", stop_reason(runner_.stopped_by())},
                             {"message", mixed_text_to_utf8(warnings.empty() ? std::string() : warnings.back())}});
    }
    told_stopped_ = runner_.board_stopped();
    switch (result) {
        case ScriptRunner::Result::Finished:
            // Commands that report no text answer with an empty object.
            return reading.empty() ? nlohmann::json::object() : nlohmann::json{{"text", reading}};
        case ScriptRunner::Result::Quit: outcome.quit = true; return nlohmann::json::object();
        case ScriptRunner::Result::BadUsage: throw bad_arguments(runner_.failure());
        case ScriptRunner::Result::Failed: throw RefusedRequest{"CommandFailed", runner_.failure()};
        case ScriptRunner::Result::Cancelled:
            throw RefusedRequest{"Cancelled", command.name + std::string(": ") + runner_.failure()};
        case ScriptRunner::Result::Interrupted:
            // Set before the throw, because serve reads the flag after handle has turned the
            // exception into an error reply.
            outcome.interrupted = true;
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

}  // namespace emu

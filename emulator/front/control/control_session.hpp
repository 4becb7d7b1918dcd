// The control socket's protocol, QEMU's machine protocol (qmp_protocol.hpp): a client that
// connects is greeted, negotiates with qmp_capabilities, then sends requests
//   {"execute": COMMAND, "arguments": {...}, "id": ANY}      ("arguments" and "id" optional)
// and gets, in order, one reply each, {"return": ...} or {"error": {"class", "desc"}}, with the
// board's events (board_events.hpp) before it as they happen while the command runs. The
// commands are those of command_table.hpp. Virtual time runs only while a command runs the
// board, so a session is as repeatable as a script. A command runs until it is done, its
// client sends {"exec-oob": "cancel"} (with the capability oob) or leaves, or a signal ends
// the run. Error classes: GenericError (a request that is no command, or wrong arguments),
// CommandNotFound, CommandFailed (an expectation not met, a file not written), BoardStopped
// (the firmware stopped the board: reset it to go on), Cancelled, Busy (another client holds
// the socket), Interrupted (the run is ending).
#pragma once

#include "front/control/board_events.hpp"
#include "front/control/control_channel.hpp"
#include "front/control/qmp_protocol.hpp"
#include "front/control/script.hpp"
#include "front/instruments/unit_recorder.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace emu {

class ControlSession {
public:
    // `stats` gives the run's statistics as --stats writes them; `units` may be null.
    ControlSession(ControlChannel& channel, ScriptRunner& runner, const UnitRecorder* units, BoardEvents& events,
                   std::function<nlohmann::json()> stats);
    ~ControlSession();
    ControlSession(const ControlSession&) = delete;
    ControlSession& operator=(const ControlSession&) = delete;

    enum class Ending { Quit, TimeReached, Signal };
    // Serves clients until one asks to quit, `stop` holds, or virtual time reaches the run's
    // deadline; a client in command mode is told the run ends (SHUTDOWN).
    Ending serve(const std::function<bool()>& stop);

private:
    // Its moves are nlohmann::json's, noexcept; the check cannot see through the invariant
    // assertion inside them.
    struct Outcome {  // NOLINT(bugprone-exception-escape)
        nlohmann::json message;
        bool quit = false;
        bool interrupted = false;
    };
    void connected();
    void handle(const ControlChannel::Message& message, Outcome& outcome);
    nlohmann::json execute(const QmpRequest& request, Outcome& outcome);
    nlohmann::json run_script_command(const Command& command, const nlohmann::json& arguments, Outcome& outcome);
    nlohmann::json wait_event(const nlohmann::json& arguments);
    void between_slices();
    void out_of_band(const QmpRequest& request);
    void send_events();
    void send(const nlohmann::json& message);
    void shutdown(const std::string& reason);

    ControlChannel& channel_;
    ScriptRunner& runner_;
    const UnitRecorder* units_;
    BoardEvents& events_;
    std::function<nlohmann::json()> stats_;

    // The client's session.
    bool negotiated_ = false;
    bool oob_ = false;
    bool running_ = false;                         // a command runs the board
    bool client_left_ = false;                     // while it ran
    std::deque<ControlChannel::Message> waiting_;  // requests that came while a command ran
    bool told_stopped_ = false;
    // wait-event's: the event it waits for, and the one that came.
    std::string awaited_;
    std::optional<nlohmann::json> arrived_;
};

}  // namespace emu

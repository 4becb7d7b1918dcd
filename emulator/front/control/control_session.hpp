// The control socket's protocol, in the way QEMU's machine protocol serves its clients. The
// emulator greets a client that connects with {"s3cev40": {"version": ..., "commands": [...]}};
// then every line the client sends is one JSON object,
//   {"execute": COMMAND, "arguments": {...}, "id": ANY}      ("arguments" and "id" optional)
// and gets one line back, in order:
//   {"return": {...}, "id": ANY}   or   {"error": {"class": CLASS, "desc": TEXT}, "id": ANY}
// The commands are the script's, with named arguments (`press` {"key": "4", "hold": "200ms"}),
// and queries of what the board shows, says and sends. Virtual time runs only while a command
// runs the board, so a session is as repeatable as a script. Error classes: GenericError (a
// request that is no command, or wrong arguments), CommandNotFound, CommandFailed (an
// expectation not met, a file not written), BoardStopped (the firmware stopped the board:
// reset it to go on), Busy (another client holds the socket), Interrupted (the run is ending).
#pragma once

#include "front/control/control_channel.hpp"
#include "front/control/script.hpp"
#include "front/instruments/unit_recorder.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace emu {

class ControlSession {
public:
    // `stats` gives the run's statistics as --stats writes them.
    ControlSession(ScriptRunner& runner, const UnitRecorder& recorder, std::function<nlohmann::json()> stats);

    nlohmann::json greeting() const;
    // Its moves are nlohmann::json's, noexcept; the check cannot see through the invariant
    // assertion inside them.
    struct Reply {  // NOLINT(bugprone-exception-escape)
        nlohmann::json message;
        bool quit = false;         // the client asked the run to end
        bool interrupted = false;  // a signal is ending the run
    };
    // One line from the client; it never throws.
    Reply handle(const std::string& line);

    static nlohmann::json error(const std::string& error_class, const std::string& desc);

private:
    nlohmann::json execute(const std::string& command, const nlohmann::json& arguments, Reply& reply);
    nlohmann::json run_script_command(const std::string& command, const nlohmann::json& arguments, Reply& reply);

    ScriptRunner& runner_;
    const UnitRecorder& recorder_;
    std::function<nlohmann::json()> stats_;
};

// Serves clients on `channel` until one asks to quit, `stop` holds, or virtual time reaches
// the run's deadline; false if a signal (a stop) ended it.
bool serve_control(ControlChannel& channel, ControlSession& session, ScriptRunner& runner,
                   const std::function<bool()>& stop);

}  // namespace emu

// The control socket's connection: a listening socket, one client at a time, its input cut into
// requests by JsonStream (which bounds what a client can make the emulator hold), the server's
// lines out. A client that takes no lines for kSendTimeout is dropped rather than left to hold
// the emulator.
#pragma once

#include "front/control/json_stream.hpp"
#include "front/host/listening_socket.hpp"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace emu {

class ControlChannel {
public:
    static constexpr std::chrono::seconds kSendTimeout{10};

    // `busy_line` is what a second client is sent before it is closed.
    ControlChannel(ListeningSocket listener, std::string busy_line);
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;
    ~ControlChannel();

    std::string address() const { return listener_.address(); }

    struct Message {
        enum Kind { Connected, Value, Refused, Left } kind;
        std::string text;  // a Value's JSON text, a Refused piece's reason
    };
    // Waits for what comes next from the client side; nullopt once `stop` holds (it is asked
    // at least every 100 ms, and when a signal wakes the wait).
    std::optional<Message> next(const std::function<bool()>& stop);
    // What has come by now, without waiting; the client's bytes are read only if `read_client`
    // (a server with requests enough in hand reads no more, as the protocol allows).
    std::optional<Message> next_now(bool read_client = true);
    // One line to the client (it ends with its CR LF); false if it has gone or was dropped.
    bool send(const std::string& line);
    bool has_client() const { return client_ >= 0; }

private:
    void receive(int wait_ms, bool read_client);
    void drop_client();

    ListeningSocket listener_;
    std::string busy_line_;
    int client_ = -1;
    JsonStream stream_;
    std::deque<Message> ready_;
};

}  // namespace emu

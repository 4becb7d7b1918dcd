// The control socket's connection: a listening socket, one client at a time, one line a
// message each way. What a client can make the emulator hold is bounded: a line longer than
// kLineLimit is refused (and skipped to its end), and a client that takes no replies for
// kSendTimeout is dropped rather than left to hold the emulator.
#pragma once

#include "front/host/listening_socket.hpp"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace emu {

class ControlChannel {
public:
    static constexpr std::size_t kLineLimit = 1 << 20;
    static constexpr std::chrono::seconds kSendTimeout{10};

    // `busy_line` is what a second client is sent before it is closed.
    ControlChannel(ListeningSocket listener, std::string busy_line);
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;
    ~ControlChannel();

    std::string address() const { return listener_.address(); }

    struct Message {
        enum Kind { Connected, Line, TooLong, Left } kind;
        std::string line;  // a Line's bytes, without its line feed (or CR LF)
    };
    // Waits for what comes next from the client side; nullopt once `stop` holds (it is asked
    // at least every 100 ms, and when a signal wakes the wait).
    std::optional<Message> next(const std::function<bool()>& stop);
    // One line to the client (the line feed is added); false if it has gone or was dropped.
    bool send(const std::string& line);

private:
    void drop_client();
    void take(const char* bytes, std::size_t size);

    ListeningSocket listener_;
    std::string busy_line_;
    int client_ = -1;
    std::string partial_;     // bytes of a line still to end
    bool skipping_ = false;   // the rest of a line too long
    std::deque<Message> ready_;
};

}  // namespace emu

// A socket a front end waits for its clients on: a TCP port on the loopback interface only
// (nothing outside this machine reaches the board), or a Unix socket's path.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace emu {

class ListeningSocket {
public:
    // Listens on 127.0.0.1:`port` (0: a free port the system picks). Throws std::runtime_error
    // "`what`: cannot listen on 127.0.0.1:PORT (why): choose another port".
    static ListeningSocket loopback(std::uint16_t port, const std::string& what, bool non_blocking = false);
    // Listens on the Unix socket `path`; a socket file left there by an earlier run is
    // replaced, any other file is not. Throws std::runtime_error saying what to do.
    static ListeningSocket unix_path(const std::string& path, const std::string& what);

    ListeningSocket(ListeningSocket&& other) noexcept;
    ListeningSocket& operator=(ListeningSocket&&) = delete;
    ~ListeningSocket();  // closes it, and removes a Unix socket's file

    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }  // 0 for a Unix socket
    // "127.0.0.1:PORT", or the Unix socket's path.
    std::string address() const;
    // The next client waiting (it waits for one unless the socket is non-blocking, which then
    // gives -1); the client's descriptor is close-on-exec, and non-blocking if asked.
    int accept_client(bool non_blocking = false) const;

private:
    ListeningSocket(int fd, std::uint16_t port, std::string path) : fd_(fd), port_(port), path_(std::move(path)) {}
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::string path_;
};

}  // namespace emu

#include "front/host/listening_socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace emu {

ListeningSocket ListeningSocket::loopback(std::uint16_t port, const std::string& what, bool non_blocking) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) throw std::runtime_error(what + ": cannot create a socket (" + std::strerror(errno) + ")");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || ::listen(fd, 4) < 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error(what + ": cannot listen on 127.0.0.1:" + std::to_string(port) + " (" + why +
                                 "): choose another port");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ListeningSocket(fd, ntohs(address.sin_port), {});
}

ListeningSocket ListeningSocket::unix_path(const std::string& path, const std::string& what) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        throw std::runtime_error(what + ": a Unix socket's path has 1 to " +
                                 std::to_string(sizeof address.sun_path - 1) + " bytes: choose a shorter one");
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            throw std::runtime_error(what + ": " + path + " exists and is no socket: choose another path");
        ::unlink(path.c_str());  // left by an earlier run
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(what + ": cannot create a socket (" + std::strerror(errno) + ")");
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 || ::listen(fd, 4) < 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error(what + ": cannot listen on " + path + " (" + why +
                                 "): check that its folder exists and is writable");
    }
    return ListeningSocket(fd, 0, path);
}

ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_), path_(std::move(other.path_)) {
    other.path_.clear();
}

ListeningSocket::~ListeningSocket() {
    if (fd_ < 0) return;
    ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
}

std::string ListeningSocket::address() const { return path_.empty() ? "127.0.0.1:" + std::to_string(port_) : path_; }

int ListeningSocket::accept_client(bool non_blocking) const {
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | (non_blocking ? SOCK_NONBLOCK : 0));
}

}  // namespace emu

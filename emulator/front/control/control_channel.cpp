/*
 * Polls a listening socket and the one client it serves, and turns what happens on them into a
 * queue of messages. receive fills the queue with arrivals, departures and the pieces the JSON
 * stream cuts from the bytes; next and next_now empty it in order. A client lost while reading or
 * while sending is closed the same way and announced by a Left in that queue.
 */
#include "front/control/control_channel.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace emu {
namespace {

// The whole of `data` on a non-blocking socket, waiting for room at most `timeout` at a time.
bool send_all(int fd, const std::string& data, std::chrono::milliseconds timeout) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace

ControlChannel::ControlChannel(ListeningSocket listener, std::string busy_line)
    : listener_(std::move(listener)), busy_line_(std::move(busy_line)) {}

ControlChannel::~ControlChannel() { drop_client(); }

// The stream starts afresh with the descriptor, so half a request from this client cannot run into
// the first bytes of the next.
void ControlChannel::drop_client() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
    stream_ = JsonStream{};
}

void ControlChannel::receive(int wait_ms, bool read_client) {
    // Fixed before the accept below, so a client taken in this call is read in the next one. While
    // reading is held back, the client's leaving goes unnoticed too.
    const bool reading = client_ >= 0 && read_client;
    pollfd p[2] = {{listener_.fd(), POLLIN, 0}, {client_, POLLIN, 0}};
    if (::poll(p, reading ? 2 : 1, wait_ms) <= 0) return;
    if (p[0].revents & POLLIN) {
        const int fd = listener_.accept_client(true);
        if (fd >= 0 && client_ < 0) {
            client_ = fd;
            ready_.push_back({Message::Connected, {}});
        } else if (fd >= 0) {
            // A short wait, since the client being served gets nothing while this one is told.
            send_all(fd, busy_line_, std::chrono::milliseconds(100));
            ::close(fd);
        }
    }
    if (reading && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[65536];
        const ssize_t n = ::recv(client_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            stream_.feed({buffer, static_cast<std::size_t>(n)});
            while (!stream_.empty()) {
                JsonStream::Piece piece = stream_.take();
                ready_.push_back({piece.kind == JsonStream::Piece::Value ? Message::Value : Message::Refused,
                                  std::move(piece.text)});
            }
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            // Requests cut before the end of input stay queued ahead of Left, whereas a failed
            // send discards them.
            drop_client();
            ready_.push_back({Message::Left, {}});
        }
    }
}

std::optional<ControlChannel::Message> ControlChannel::next(const std::function<bool()>& stop) {
    while (ready_.empty()) {
        if (stop && stop()) return std::nullopt;
        receive(100, true);
    }
    Message message = std::move(ready_.front());
    ready_.pop_front();
    return message;
}

// read_client limits only new reading: messages already queued are handed out whatever it says.
std::optional<ControlChannel::Message> ControlChannel::next_now(bool read_client) {
    if (ready_.empty()) receive(0, read_client);
    if (ready_.empty()) return std::nullopt;
    Message message = std::move(ready_.front());
    ready_.pop_front();
    return message;
}

bool ControlChannel::send(const std::string& line) {
    if (client_ < 0) return false;
    if (send_all(client_, line, kSendTimeout)) return true;
    // What the client had sent after it is dropped with it.
    drop_client();
    ready_.clear();
    ready_.push_back({Message::Left, {}});
    return false;
}

}  // namespace emu

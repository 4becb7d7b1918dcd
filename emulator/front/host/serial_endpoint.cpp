#include "front/host/serial_endpoint.hpp"

#include "front/host/listening_socket.hpp"
#include "front/host/telnet.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

namespace emu {

void OutputBacklog::push(std::uint8_t byte) {
    if (bytes_.size() - start_ >= kLimit) {
        if (dropped_ == 0)
            std::fprintf(stderr,
                         "s3cev40-emu: 1 MiB of serial output is waiting for a terminal; "
                         "the oldest bytes are dropped until one connects\n");
        ++start_;
        ++dropped_;
    }
    if (start_ >= kLimit) {  // keep the storage at about twice the bound
        bytes_.erase(0, start_);
        start_ = 0;
    }
    bytes_.push_back(static_cast<char>(byte));
}

namespace {

class FileEndpoint : public SerialEndpoint {
public:
    explicit FileEndpoint(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) throw std::runtime_error("--serial file:" + path + ": cannot create this file");
    }
    ~FileEndpoint() override { std::fclose(file_); }
    void write(std::uint8_t byte) override {
        std::fputc(byte, file_);
        std::fflush(file_);
    }

private:
    std::FILE* file_;
};

// The terminal: output to stdout, input from stdin read by a thread so the run never blocks.
class StdioEndpoint : public SerialEndpoint {
public:
    explicit StdioEndpoint(bool read_input) {
        if (read_input) reader_ = std::thread([this] { read_loop(); });
    }
    ~StdioEndpoint() override {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
    }
    void write(std::uint8_t byte) override {
        std::fputc(byte, stdout);
        if (byte == '\n' || ++unflushed_ >= 64) {
            std::fflush(stdout);
            unflushed_ = 0;
        }
    }
    std::string take_input(std::size_t most) override {
        std::lock_guard lock(mutex_);
        std::string bytes = input_.substr(0, most);
        input_.erase(0, bytes.size());
        return bytes;
    }
    bool interactive() const override { return reader_.joinable() && isatty(0); }

private:
    // Reads while what it holds is under kHeld: past it stdin waits in its pipe or terminal.
    static constexpr std::size_t kHeld = 4096;
    void read_loop() {
        while (!stop_) {
            std::size_t room;
            {
                std::lock_guard lock(mutex_);
                room = kHeld - std::min(kHeld, input_.size());
            }
            if (room == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            pollfd p{0, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[kHeld];
            ssize_t n = ::read(0, buffer, room);
            if (n <= 0) return;
            std::lock_guard lock(mutex_);
            input_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string input_;
    unsigned unflushed_ = 0;
};

// A pseudo-terminal: the administrator's terminal program opens its slave side. The slave is
// raw (no echo, no CR/LF translation) so the line discipline invents and changes nothing;
// output waits in the backlog while no program has the slave open.
class PtyEndpoint : public SerialEndpoint {
public:
    PtyEndpoint() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) < 0 || ::unlockpt(master_) < 0)
            throw std::runtime_error("--serial pty: cannot create a pseudo-terminal: " +
                                     std::string(std::strerror(errno)));
        path_ = ::ptsname(master_);
        int slave = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) throw std::runtime_error("--serial pty: cannot open " + path_ + ": " + std::strerror(errno));
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, B115200);
        ::cfsetospeed(&t, B115200);
        ::tcsetattr(slave, TCSANOW, &t);
        ::close(slave);
    }
    ~PtyEndpoint() override { ::close(master_); }
    void write(std::uint8_t byte) override {
        backlog_.push(byte);
        flush();
    }
    std::string take_input(std::size_t most) override {
        flush();
        std::string bytes;
        char buffer[4096];
        while (bytes.size() < most) {
            ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, most - bytes.size()));
            if (n <= 0) break;  // EAGAIN: nothing typed; EIO: no terminal has the slave open
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    bool interactive() const override { return true; }
    std::string address() const override { return path_; }

private:
    bool terminal_open() const {
        pollfd p{master_, POLLOUT, 0};
        return ::poll(&p, 1, 0) > 0 && !(p.revents & POLLHUP);
    }
    void flush() {
        if (backlog_.empty() || !terminal_open()) return;
        backlog_.drain(
            [this](const char* data, std::size_t size) { return static_cast<long>(::write(master_, data, size)); });
    }
    int master_ = -1;
    std::string path_;
    OutputBacklog backlog_;
};

// A loopback TCP port for telnet or nc. One client at a time: while one is connected, another
// is told the console is busy and closed, so nobody's session is taken over and nobody waits
// in silence. A client that has closed its side has said all it will: the next one takes the
// console over at once, and what the earlier one sent and the board has not yet taken in is
// dropped with the output that was waiting for it, so the new client starts on a clean line.
class TcpEndpoint : public SerialEndpoint {
public:
    explicit TcpEndpoint(const std::string& port_text) {
        char* end = nullptr;
        unsigned long port = std::strtoul(port_text.c_str(), &end, 10);
        if (port_text.empty() || *end || port > 65535)
            throw std::runtime_error("--serial tcp:" + port_text + ": expected a port number, e.g. tcp:5555");
        listener_.emplace(
            ListeningSocket::loopback(static_cast<std::uint16_t>(port), "--serial tcp:" + port_text, true));
        address_ = listener_->address();
    }
    ~TcpEndpoint() override {
        if (client_ >= 0) ::close(client_);
    }
    void write(std::uint8_t byte) override {
        backlog_.push(byte);
        if (byte == TelnetSession::kIac && session_.telnet()) backlog_.push(byte);  // IAC IAC: a data byte 0xFF
        flush();
    }
    std::string take_input(std::size_t most) override {
        accept_clients();
        // A new client's bytes wait until the board's line has been cleared of the earlier one's.
        if (changed_hands_) return {};
        std::string bytes;
        char buffer[4096];
        while (client_ >= 0 && bytes.size() < most) {
            ssize_t n = ::recv(client_, buffer, std::min(sizeof buffer, most - bytes.size()), MSG_DONTWAIT);
            if (n > 0) {
                bytes.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                ::close(client_);
                client_ = -1;
            }
            break;
        }
        std::string replies;
        std::string data = session_.feed(bytes, replies);
        for (char c : replies) backlog_.push(static_cast<std::uint8_t>(c));
        flush();
        return data;
    }
    bool interactive() const override { return true; }
    std::string address() const override { return address_; }
    bool line_changed_hands() override { return std::exchange(changed_hands_, false); }

private:
    bool client_has_closed() const {
        pollfd p{client_, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    void accept_clients() {
        for (;;) {
            int fd = listener_->accept_client(true);
            if (fd < 0) return;
            if (client_ >= 0 && client_has_closed()) {
                ::close(client_);
                client_ = -1;
            }
            if (client_ < 0) {
                if (had_client_) {
                    changed_hands_ = true;
                    backlog_.clear();
                }
                client_ = fd;
                had_client_ = true;
                session_ = {};
                continue;
            }
            const std::string busy = "s3cev40-emu: the console on " + address_ +
                                     " is busy: another client is connected; try again when it has left\r\n";
            (void)::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
        }
    }
    void flush() {
        accept_clients();
        if (client_ < 0) return;
        backlog_.drain([this](const char* data, std::size_t size) {
            return static_cast<long>(::send(client_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT));
        });
    }
    std::optional<ListeningSocket> listener_;
    int client_ = -1;
    bool had_client_ = false, changed_hands_ = false;
    std::string address_;
    OutputBacklog backlog_;
    TelnetSession session_;
};

// A terminal that speaks UTF-8 on the console's ISO 8859-1 line.
class Utf8Endpoint : public SerialEndpoint {
public:
    explicit Utf8Endpoint(std::unique_ptr<SerialEndpoint> terminal) : terminal_(std::move(terminal)) {}
    void write(std::uint8_t byte) override {
        for (char c : latin1_to_utf8(byte)) terminal_->write(static_cast<std::uint8_t>(c));
    }
    // A UTF-8 sequence is never longer than the character it becomes: `most` holds.
    std::string take_input(std::size_t most) override { return typed_.feed(terminal_->take_input(most)); }
    bool line_changed_hands() override {
        if (!terminal_->line_changed_hands()) return false;
        typed_ = {};
        return true;
    }
    bool interactive() const override { return terminal_->interactive(); }
    std::string address() const override { return terminal_->address(); }

private:
    std::unique_ptr<SerialEndpoint> terminal_;
    Utf8ToLatin1 typed_;
};

}  // namespace

std::unique_ptr<SerialEndpoint> open_serial(const std::string& where, bool read_input,
                                            std::optional<SerialCharset> charset) {
    std::unique_ptr<SerialEndpoint> endpoint;
    bool terminal = true;
    if (where == "stdio") endpoint = std::make_unique<StdioEndpoint>(read_input);
    else if (where.rfind("file:", 0) == 0 && where.size() > 5) {
        endpoint = std::make_unique<FileEndpoint>(where.substr(5));
        terminal = false;
    } else if (where == "pty") endpoint = std::make_unique<PtyEndpoint>();
    else if (where.rfind("tcp:", 0) == 0) endpoint = std::make_unique<TcpEndpoint>(where.substr(4));
    else throw std::runtime_error("--serial " + where + ": expected stdio, file:PATH, pty or tcp:PORT");
    if (charset.value_or(terminal ? SerialCharset::Utf8 : SerialCharset::Raw) == SerialCharset::Utf8)
        endpoint = std::make_unique<Utf8Endpoint>(std::move(endpoint));
    return endpoint;
}

}  // namespace emu

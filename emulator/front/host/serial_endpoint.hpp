// Where UART0's line goes on the host: the terminal (stdio), a file, a pseudo-terminal for
// picocom or screen, or a loopback TCP port for telnet or nc. Output bytes are written as they
// leave the board; input bytes are collected and handed to the board's line between slices.
// Nothing is invented or lost: the only changes are the character set (front/host/serial_charset)
// and, on TCP, the telnet protocol (front/host/telnet).
#pragma once

#include "front/host/serial_charset.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace emu {

class SerialEndpoint {
public:
    virtual ~SerialEndpoint() = default;
    virtual void write(std::uint8_t byte) = 0;
    // At most `most` of the bytes that arrived since the last call (non-blocking). An endpoint
    // reads no more from its terminal than it hands on, and holds a few KB at most: while the
    // board's line is full a socket or a pipe is simply not read, and the kernel's buffer then
    // holds the sender back, as flow control on a real line would.
    virtual std::string take_input(std::size_t most) {
        (void)most;
        return {};
    }
    // True once after a new client took the console over from an earlier one: whatever that one
    // typed and the board has still to take in is not the new client's.
    virtual bool line_changed_hands() { return false; }
    // True when a person is typing at the other end (the run is then paced to the wall clock).
    virtual bool interactive() const { return false; }
    // Where a terminal connects (a pty's path, a TCP address), printed for the person.
    virtual std::string address() const { return {}; }
};

// Output waiting for a terminal to connect: bounded, so a board that talks for hours to nobody
// cannot exhaust the host; past the bound the oldest bytes go first, since the latest output
// is what a person connecting wants to see.
class OutputBacklog {
public:
    static constexpr std::size_t kLimit = 1 << 20;
    void push(std::uint8_t byte);
    bool empty() const { return bytes_.empty(); }
    // Hands as much as `sink` takes (it returns the count it took, or a negative value).
    template <typename Sink>
    void drain(Sink&& sink) {
        while (!bytes_.empty()) {
            long n = sink(bytes_.data() + start_, bytes_.size() - start_);
            if (n <= 0) return;
            start_ += static_cast<std::size_t>(n);
            if (start_ == bytes_.size()) {
                bytes_.clear();
                start_ = 0;
            }
        }
    }
    std::uint64_t dropped() const { return dropped_; }
    void clear() {
        bytes_.clear();
        start_ = 0;
    }

private:
    std::string bytes_;
    std::size_t start_ = 0;
    std::uint64_t dropped_ = 0;
};

// Throws std::runtime_error with a usage message for an unknown or unusable `where`:
// stdio, file:PATH, pty, tcp:PORT. Without a `charset` a terminal (stdio, pty, tcp) gets
// UTF-8 and a file the console's raw bytes, a record of exactly what the board sent.
std::unique_ptr<SerialEndpoint> open_serial(const std::string& where, bool read_input,
                                            std::optional<SerialCharset> charset = std::nullopt);

}  // namespace emu

// Where UART0's line goes on the host: the terminal (stdio), a file, a pseudo-terminal for
// picocom or screen, or a loopback TCP port for telnet or nc. Output bytes are written as they
// leave the board; input bytes are collected and handed to the board's line between slices.
// Bytes pass through unchanged both ways: the firmware sees exactly what the terminal sends.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace emu {

class SerialEndpoint {
public:
    virtual ~SerialEndpoint() = default;
    virtual void write(std::uint8_t byte) = 0;
    // Bytes that arrived since the last call (non-blocking).
    virtual std::string take_input() { return {}; }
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
    template <typename Sink> void drain(Sink&& sink) {
        while (!bytes_.empty()) {
            long n = sink(bytes_.data() + start_, bytes_.size() - start_);
            if (n <= 0) return;
            start_ += static_cast<std::size_t>(n);
            if (start_ == bytes_.size()) { bytes_.clear(); start_ = 0; }
        }
    }
    std::uint64_t dropped() const { return dropped_; }

private:
    std::string bytes_;
    std::size_t start_ = 0;
    std::uint64_t dropped_ = 0;
};

// Strips the telnet protocol's commands from what a client sends (IAC WILL/WONT/DO/DONT x,
// IAC SB ... IAC SE, other IAC x; IAC IAC is a 0xFF data byte) and, once the client has shown
// it speaks telnet, the NUL that telnet puts after a bare CR. Everything else passes unchanged.
class TelnetFilter {
public:
    std::string feed(const std::string& bytes);
    bool telnet() const { return telnet_; }

private:
    enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand, AfterCr } state_ = State::Data;
    bool telnet_ = false;
};

// Throws std::runtime_error with a usage message for an unknown or unusable SPEC:
// stdio, file:PATH, pty, tcp:PORT.
std::unique_ptr<SerialEndpoint> open_serial(const std::string& spec, bool read_input);

}  // namespace emu

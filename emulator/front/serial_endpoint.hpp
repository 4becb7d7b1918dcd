// Where UART0's line goes on the host: the terminal (stdio), a file, later a pty or a socket.
// Output bytes are written as they leave the board; input bytes are collected by a reader
// and handed to the board's line between slices.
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
};

// Throws std::runtime_error with a usage message for an unknown or unusable SPEC.
std::unique_ptr<SerialEndpoint> open_serial(const std::string& spec, bool read_input);

}  // namespace emu

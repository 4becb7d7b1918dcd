/*
 * Carries the board's console output to a host file or the terminal, and brings typed bytes back
 * from the terminal. open_serial picks the endpoint from the spec and throws for any other spec.
 * With input enabled, a second thread appends to a buffer that take_input empties under the same
 * mutex, so the caller does not wait for a key.
 */
#include "front/serial_endpoint.hpp"

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace emu {
namespace {

class FileEndpoint : public SerialEndpoint {
public:
    explicit FileEndpoint(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) throw std::runtime_error("--serial file:" + path + ": cannot create this file");
    }
    ~FileEndpoint() override { std::fclose(file_); }
    void write(std::uint8_t byte) override { std::fputc(byte, file_); std::fflush(file_); }

private:
    std::FILE* file_;
};

// The terminal: output to stdout, input from stdin read by a thread so the run never blocks.
class StdioEndpoint : public SerialEndpoint {
public:
    explicit StdioEndpoint(bool read_input) {
        // Started in the body, when all members exist: the thread uses stop_ and mutex_, which are
        // declared after reader_.
        if (read_input) reader_ = std::thread([this] { read_loop(); });
    }
    ~StdioEndpoint() override {
        // The thread sees this within about 50 ms, its poll timeout, so the join is short.
        stop_ = true;
        if (reader_.joinable()) reader_.join();
    }
    void write(std::uint8_t byte) override {
        std::fputc(byte, stdout);
        if (byte == '\n' || ++unflushed_ >= 64) { std::fflush(stdout); unflushed_ = 0; }
    }
    std::string take_input() override {
        std::lock_guard lock(mutex_);
        std::string bytes;
        bytes.swap(input_);
        return bytes;
    }
    bool interactive() const override { return reader_.joinable() && isatty(0); }

private:
    void read_loop() {
        while (!stop_) {
            pollfd p{0, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[256];
            ssize_t n = ::read(0, buffer, sizeof buffer);
            // End of input or an error ends the thread; output carries on.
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

}  // namespace

std::unique_ptr<SerialEndpoint> open_serial(const std::string& spec, bool read_input) {
    if (spec == "stdio") return std::make_unique<StdioEndpoint>(read_input);
    // "file:" alone, five characters, is refused because it names no path.
    if (spec.rfind("file:", 0) == 0 && spec.size() > 5) return std::make_unique<FileEndpoint>(spec.substr(5));
    throw std::runtime_error("--serial " + spec + ": expected stdio or file:PATH");
}

}  // namespace emu

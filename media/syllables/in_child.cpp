#include "in_child.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace syllables {
namespace {

// Everything, even if the pipe takes it in pieces.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::vector<std::uint8_t> read_all(int fd) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

class Pipe {
public:
    Pipe() {
        if (::pipe(ends_) != 0) throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int read_end() const { return ends_[0]; }
    int write_end() const { return ends_[1]; }
    void close_read() { close_end(0); }
    void close_write() { close_end(1); }

private:
    void close_end(int which) {
        if (ends_[which] >= 0) ::close(ends_[which]);
        ends_[which] = -1;
    }
    int ends_[2] = {-1, -1};
};

// First byte of the child's answer: what follows is the result, or an error message.
constexpr std::uint8_t RESULT = 0, FAILURE = 1;

}  // namespace

std::vector<std::uint8_t> run_in_child(const std::function<std::vector<std::uint8_t>()>& work) {
    Pipe pipe;
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error(std::string("cannot fork: ") + std::strerror(errno));
    if (child == 0) {
        pipe.close_read();
        std::vector<std::uint8_t> answer{RESULT};
        try {
            const std::vector<std::uint8_t> result = work();
            answer.insert(answer.end(), result.begin(), result.end());
        } catch (const std::exception& error) {
            answer = {FAILURE};
            answer.insert(answer.end(), error.what(), error.what() + std::strlen(error.what()));
        }
        // No destructors, no atexit handlers: they belong to the parent.
        ::_exit(write_all(pipe.write_end(), answer.data(), answer.size()) ? 0 : 1);
    }
    pipe.close_write();
    std::vector<std::uint8_t> answer = read_all(pipe.read_end());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.empty())
        throw std::runtime_error("the worker process died before it finished (status " + std::to_string(status) + ")");
    if (answer[0] == FAILURE) throw std::runtime_error(std::string(answer.begin() + 1, answer.end()));
    answer.erase(answer.begin());
    return answer;
}

}  // namespace syllables

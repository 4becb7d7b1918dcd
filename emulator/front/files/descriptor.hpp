// A file descriptor that is closed when its holder goes, unless released first (to be closed
// by hand where the close's own failure matters: a written file's last bytes).
#pragma once

#include <unistd.h>

#include <utility>

namespace emu {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace emu

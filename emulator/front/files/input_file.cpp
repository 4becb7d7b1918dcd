#include "front/files/input_file.hpp"

#include "front/files/descriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace emu {
namespace {

std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

template <typename Bytes>
Bytes read_whole(const std::string& path, const std::string& what, std::size_t limit, const std::string& limit_why) {
    auto fail = [&](const std::string& why) { return std::runtime_error(path + ": " + why); };
    // Opened without blocking, so that a FIFO with no writer is refused instead of waited on;
    // the kind is then taken from what was opened, not from a name that may have changed since.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) throw fail("cannot open " + what + " (" + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw fail("cannot open " + what + " (" + std::strerror(errno) + ")");
    if (!S_ISREG(st.st_mode)) throw fail("is " + kind_of(st.st_mode) + ", not a file: give the path of " + what);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > limit)
        throw fail("is " + std::to_string(size) + " bytes, too large for " + what + " (at most " +
                   std::to_string(limit) + " bytes: " + limit_why + ")");
    Bytes bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw fail("not enough memory to read " + what + " (" + std::to_string(size) + " bytes)");
    }
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fail("cannot read " + what + " (" + std::strerror(errno) + ")");
        if (n == 0) break;  // it shrank while being read: what is there is the file
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    // A file that grew while being read is cut at the size it had: one more byte says so.
    char more;
    if (::read(fd.get(), &more, 1) > 0)
        throw fail("grew while being read as " + what + ": read it again once it is complete");
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> read_input_file(const std::string& path, const std::string& what, std::size_t limit,
                                          const std::string& limit_why) {
    return read_whole<std::vector<std::uint8_t>>(path, what, limit, limit_why);
}

std::string read_input_text(const std::string& path, const std::string& what, std::size_t limit,
                            const std::string& limit_why) {
    return read_whole<std::string>(path, what, limit, limit_why);
}

}  // namespace emu

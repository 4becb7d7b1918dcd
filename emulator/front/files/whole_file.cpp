#include "front/files/whole_file.hpp"

#include "front/files/descriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <utility>

namespace emu {
namespace {

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A name for the file beside `path` that nothing has yet.
std::string unused_name_beside(const std::filesystem::path& path) {
    static std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
        std::string name = path.string() + suffix;
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT) return name;
    }
}

// A writer killed between naming the new file beside the old one and renaming it over it
// leaves that whole file under its name beside (`path` followed by a dot and 16 hex digits, a
// name only this writer gives): the next write of `path` takes it away.
void remove_left_beside(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string prefix = path.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) continue;
        std::filesystem::remove(entry.path(), error);
    }
}

}  // namespace

void write_whole_file(const std::filesystem::path& path, std::initializer_list<std::span<const std::uint8_t>> parts,
                      const std::string& what) {
    const auto fail = [&](const std::string& why, int error) {
        return std::runtime_error(path.string() + ": cannot write " + what + ": " + why + " (" + std::strerror(error) +
                                  ")");
    };
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // O_TMPFILE: the file has no name until it is linked, so that a writer killed half-way
    // leaves nothing behind (not even a '.partial').
    Descriptor fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    if (fd.get() < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        // A file system without unnamed files: a named one beside, renamed once complete.
        const std::string beside = unused_name_beside(path);
        Descriptor named(::open(beside.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644));
        if (named.get() < 0) throw fail("is its folder there, and writable?", errno);
        bool written = true;
        for (std::span<const std::uint8_t> part : parts) written = written && write_all(named.get(), part);
        const int error = written ? 0 : (errno ? errno : EIO);
        if (!written || ::close(named.release()) != 0 || ::rename(beside.c_str(), path.c_str()) != 0) {
            const int why = error ? error : errno;
            ::unlink(beside.c_str());
            throw fail("is there room?", why);
        }
        remove_left_beside(path);
        return;
    }
    if (fd.get() < 0) throw fail("is its folder there, and writable?", errno);
    for (std::span<const std::uint8_t> part : parts)
        if (!write_all(fd.get(), part)) throw fail("is there room?", errno ? errno : EIO);
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd.get());
    const auto link_as = [&](const std::string& name) {
        if (::linkat(AT_FDCWD, by_descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno == ENOENT && ::linkat(fd.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;  // no /proc
        return errno;
    };
    int error = link_as(path.string());
    if (error == EEXIST) {
        // A file of that name is replaced in one step: the new one is named beside it, then
        // renamed over it.
        const std::string beside = unused_name_beside(path);
        error = link_as(beside);
        if (error == 0 && ::rename(beside.c_str(), path.c_str()) != 0) {
            error = errno;
            ::unlink(beside.c_str());
        }
    }
    if (error != 0) throw fail("cannot name the file", error);
    if (::close(fd.release()) != 0) throw fail("is there room?", errno);
    remove_left_beside(path);
}

}  // namespace emu

#include "program_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace content_report {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files rather than pipes, so that a program that fills one stream while the other waits
// cannot stall.
class OutputFiles {
public:
    OutputFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "program-run-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder (" + std::string(std::strerror(errno)) + ")");
        folder_ = pattern;
    }
    ~OutputFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    std::filesystem::path out() const { return folder_ / "out"; }
    std::filesystem::path err() const { return folder_ / "err"; }

private:
    std::filesystem::path folder_;
};

}  // namespace

ProgramOutcome run_program(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    const OutputFiles files;
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const std::string out_path = files.out().string(), err_path = files.err().string();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start " + argv.at(0) + " (" + std::strerror(errno) + ")");
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(files.out()), contents(files.err())};
}

}  // namespace content_report

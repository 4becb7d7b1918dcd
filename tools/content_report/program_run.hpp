// Runs another of the build's programs, without a shell, and keeps what it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace content_report {

struct ProgramOutcome {
    int status = -1;  // the exit status; -1 when the program did not exit (or could not start: 127)
    std::string out, err;
};

// `argv[0]` is looked up on PATH unless it holds a slash; standard input is empty; `folder`,
// when given, is the working folder of the program.
ProgramOutcome run_program(const std::vector<std::string>& argv, const std::filesystem::path& folder = {});

}  // namespace content_report

// The frame of the exhibition's programs (make_content, content_report): --help, and how a
// wrong command and a failure end.
#pragma once

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace exhibition {

struct UsageError {
    std::string message;
};

// Prints `usage` for --help (or -h) anywhere in the arguments; runs `run` on them otherwise.
// A UsageError ends with status 2 and the usage, any other exception with status 1, each after
// "NAME: " and its message.
template <class Run>
int program_main(std::string_view name, std::string_view usage, int argc, char** argv, Run run) {
    try {
        const std::vector<std::string_view> args(argv + 1, argv + argc);
        for (std::string_view arg : args)
            if (arg == "--help" || arg == "-h") {
                std::cout << usage;
                return 0;
            }
        return run(args);
    } catch (const UsageError& error) {
        std::cerr << name << ": " << error.message << "\n\n" << usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << name << ": " << error.what() << '\n';
        return 1;
    }
}

}  // namespace exhibition

/*
 * Turns the command line into Options: the defaults stand until an option overwrites them, and a
 * repeated option's last value wins.
 */
#include "soak_options.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace soak {

using emu::Time;

Options parse(int argc, char** argv) {
    Options o;
    // Takes i by reference to step past the value it reads.
    auto number = [&](int& i, const char* what) {
        if (i + 1 >= argc) throw std::invalid_argument(std::string(what) + " needs a number");
        char* end = nullptr;
        double v = std::strtod(argv[++i], &end);
        // Trailing text as in "12h" fails on *end; zero, negatives, NaN and an empty argument
        // (read as 0) fail on v > 0.
        if (*end || !(v > 0))
            throw std::invalid_argument(std::string(what) + " " + argv[i] + ": expected a positive number");
        return v;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--hours") o.duration = static_cast<Time>(number(i, "--hours") * 3600 * kSecond);
        else if (a == "--minutes") o.duration = static_cast<Time>(number(i, "--minutes") * 60 * kSecond);
        else if (a == "--seed") o.seed = static_cast<std::uint64_t>(number(i, "--seed"));
        else throw std::invalid_argument(a + ": unknown option");
    }
    return o;
}

}  // namespace soak

// The soak's command line: how long, and which seed.
#pragma once

#include "kiosk_expectations.hpp"

#include <cstdint>

namespace soak {

struct Options {
    emu::Time duration = 12 * 3600 * kSecond;
    std::uint64_t seed = 1;
};

// Throws std::invalid_argument saying which option is wrong.
Options parse(int argc, char** argv);

}  // namespace soak

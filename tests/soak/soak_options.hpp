// The soak's command line: how long, and which seed.
#pragma once

#include "kiosk_expectations.hpp"

#include <cstdint>
#include <random>

namespace soak {

struct Options {
    emu::Time duration = 12 * 3600 * kSecond;
    std::uint64_t seed = 1;
};

// Throws std::invalid_argument saying which option is wrong.
Options parse(int argc, char** argv);

// Every random draw of a run comes from one generator seeded by --seed, in one order: the same
// seed, the same run.
using Random = std::mt19937_64;
inline bool chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }

}  // namespace soak

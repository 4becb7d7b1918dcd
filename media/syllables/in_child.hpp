// Runs a piece of work in a freshly forked copy of this process and hands its result back, so
// that state the work leaves behind (libespeak-ng's, above all) never reaches the next piece.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace syllables {

// The child's exception, if any, is rethrown here as std::runtime_error with its message.
std::vector<std::uint8_t> run_in_child(const std::function<std::vector<std::uint8_t>()>& work);

}  // namespace syllables

// Sample-rate conversion with libsoxr in its very-high-quality (double-precision) mode, whose
// output is the same on every machine; its single-precision mode differs by an LSB between its
// SIMD and scalar code.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace syllables {

// `interleaved` holds frames of `channel_count` samples at `from_rate`; the result the same at
// `to_rate`.
std::vector<float> resample(std::span<const float> interleaved, std::size_t channel_count, double from_rate,
                            double to_rate);

}  // namespace syllables

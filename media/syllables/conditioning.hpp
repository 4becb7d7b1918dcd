// Shaping a synthesised unit for the bank: level, silence trimmed, edges faded, 16-bit samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace syllables {

// Root mean square of the middle 60 % of `samples`, where a vowel is steady.
double steady_rms(std::span<const float> samples);

// The gain that brings `rms` to `target_dbfs`.
double gain_for(double rms, double target_dbfs);

// Cuts what lies below `threshold_dbfs` at either end, then fades in and out over the given
// numbers of samples so that no unit starts or stops with a click.
std::vector<float> trim_and_fade(std::span<const float> samples, double threshold_dbfs, std::size_t fade_in,
                                 std::size_t fade_out);

void apply_gain(std::vector<float>& samples, double gain);

// Rounded to the nearest 16-bit value (no dither: the same input gives the same bytes), clamped.
// `clipped` counts the samples that had to be clamped.
std::vector<std::int16_t> to_pcm16(std::span<const float> samples, std::size_t& clipped);

// Each sample twice, left and right.
std::vector<std::int16_t> to_stereo(std::span<const std::int16_t> mono);

}  // namespace syllables

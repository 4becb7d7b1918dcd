#include "conditioning.hpp"

#include <algorithm>
#include <cmath>

namespace syllables {

double steady_rms(std::span<const float> samples) {
    const std::size_t begin = samples.size() / 5, end = samples.size() - samples.size() / 5;
    if (end <= begin) return 0.0;
    double sum = 0.0;
    for (std::size_t k = begin; k < end; ++k) sum += double{samples[k]} * samples[k];
    return std::sqrt(sum / static_cast<double>(end - begin));
}

double gain_for(double rms, double target_dbfs) { return rms > 0.0 ? std::pow(10.0, target_dbfs / 20.0) / rms : 1.0; }

std::vector<float> trim_and_fade(std::span<const float> samples, double threshold_dbfs, std::size_t fade_in,
                                 std::size_t fade_out) {
    const auto threshold = static_cast<float>(std::pow(10.0, threshold_dbfs / 20.0));
    const auto loud = [threshold](float sample) { return std::fabs(sample) >= threshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end()) return {};
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    std::vector<float> kept(first, last);
    fade_in = std::min(fade_in, kept.size() / 2);
    fade_out = std::min(fade_out, kept.size() / 2);
    for (std::size_t k = 0; k < fade_in; ++k) kept[k] *= static_cast<float>(k) / static_cast<float>(fade_in);
    for (std::size_t k = 0; k < fade_out; ++k)
        kept[kept.size() - 1 - k] *= static_cast<float>(k) / static_cast<float>(fade_out);
    return kept;
}

void apply_gain(std::vector<float>& samples, double gain) {
    for (float& sample : samples) sample = static_cast<float>(sample * gain);
}

std::vector<std::int16_t> to_pcm16(std::span<const float> samples, std::size_t& clipped) {
    std::vector<std::int16_t> out;
    out.reserve(samples.size());
    clipped = 0;
    for (float sample : samples) {
        const double value = std::nearbyint(double{sample} * 32768.0);
        const double kept = std::clamp(value, -32768.0, 32767.0);
        clipped += kept != value;
        out.push_back(static_cast<std::int16_t>(kept));
    }
    return out;
}

std::vector<std::int16_t> to_stereo(std::span<const std::int16_t> mono) {
    std::vector<std::int16_t> out;
    out.reserve(mono.size() * 2);
    for (std::int16_t sample : mono) out.insert(out.end(), {sample, sample});
    return out;
}

}  // namespace syllables

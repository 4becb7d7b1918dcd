#include "resampler.hpp"

#include <soxr.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace syllables {

std::vector<float> resample(std::span<const float> interleaved, std::size_t channel_count, double from_rate,
                            double to_rate) {
    const std::size_t in_frames = interleaved.size() / channel_count;
    if (from_rate == to_rate) return {interleaved.begin(), interleaved.begin() + in_frames * channel_count};
    const auto out_frames = static_cast<std::size_t>(std::ceil(in_frames * to_rate / from_rate)) + 1;
    std::vector<float> out(out_frames * channel_count);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    std::size_t done = 0;
    const soxr_error_t error =
        soxr_oneshot(from_rate, to_rate, static_cast<unsigned>(channel_count), interleaved.data(), in_frames, nullptr,
                     out.data(), out_frames, &done, &io, &quality, nullptr);
    if (error) throw std::runtime_error(std::string("libsoxr could not resample: ") + error);
    out.resize(done * channel_count);
    return out;
}

}  // namespace syllables

#include "recordings_packer.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "bank_layout.hpp"
#include "conditioning.hpp"
#include "resampler.hpp"
#include "wav_format.hpp"

namespace syllables {
namespace {

constexpr std::size_t max_frames = (slot_size - canonical_header_size) / bytes_per_frame;

// Whole milliseconds, rounded down, so that a limit is never overstated.
std::string milliseconds(std::size_t frames, double rate) {
    return std::to_string(static_cast<long>(frames * 1000.0 / rate)) + " ms";
}

struct SoundFile {
    struct Closer {
        void operator()(SNDFILE* file) const { sf_close(file); }
    };
    std::unique_ptr<SNDFILE, Closer> handle;
    SF_INFO info{};
};

// The unit a file stands for, from "069_Na.wav" or "Na.wav"; a message when the index and the
// name disagree.
struct Naming {
    std::optional<std::size_t> unit;
    std::string problem;
};

Naming unit_of(const std::filesystem::path& file) {
    const std::string stem = file.stem().string();
    const bool numbered = stem.size() > 4 && stem[3] == '_' &&
                          std::all_of(stem.begin(), stem.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
    const std::string name = numbered ? stem.substr(4) : stem;
    const std::optional<std::size_t> unit = unit_index(name);
    if (!unit || !numbered) return {unit, {}};
    const std::size_t number = std::stoul(stem.substr(0, 3));
    if (number == *unit) return {unit, {}};
    return {std::nullopt, file.filename().string() + ": " + name + " is unit " + std::to_string(*unit) + ", not " +
                              std::to_string(number) + ": rename it " + file_stem(*unit) + file.extension().string()};
}

// The recording as 16-bit stereo frames at the board's rate, or what is wrong with it.
struct Converted {
    std::vector<std::int16_t> frames;
    std::string problem;
    std::size_t clipped = 0;
};

Converted convert(const std::filesystem::path& file) {
    SoundFile sound;
    sound.handle.reset(sf_open(file.c_str(), SFM_READ, &sound.info));
    if (!sound.handle)
        return {{}, std::string("cannot be read (") + sf_strerror(nullptr) + "): save it as WAV, FLAC or AIFF"};
    const auto channel_count = static_cast<std::size_t>(sound.info.channels);
    if (channel_count != 1 && channel_count != 2)
        return {{}, "has " + std::to_string(channel_count) + " channels: save it as mono or stereo"};
    std::vector<float> samples(static_cast<std::size_t>(sound.info.frames) * channel_count);
    const sf_count_t got = sf_readf_float(sound.handle.get(), samples.data(), sound.info.frames);
    if (got != sound.info.frames)
        return {{}, std::string("is cut short (") + sf_strerror(sound.handle.get()) + "): save it again"};
    samples = resample(samples, channel_count, sound.info.samplerate, sample_rate);
    Converted converted;
    std::vector<std::int16_t> pcm = to_pcm16(samples, converted.clipped);
    converted.frames = channel_count == 2 ? std::move(pcm) : to_stereo(pcm);
    const std::size_t frames = converted.frames.size() / channels;
    if (frames == 0) converted.problem = "holds no sound: record the unit";
    else if (frames > max_frames)
        converted.problem = "lasts " + milliseconds(frames, sample_rate) + ", and a slot holds at most " +
                            milliseconds(max_frames, sample_rate) + ": trim its silence or say it faster";
    return converted;
}

}  // namespace

PackResult pack_recordings(const std::filesystem::path& folder) {
    PackResult result;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        result.problems.push_back(folder.string() + ": cannot read the folder (" + error.message() +
                                  "): give the folder that holds one recording per unit");
        return result;
    }
    std::map<std::size_t, std::vector<std::filesystem::path>> files_of_unit;
    for (const auto& entry : entries) {
        const std::filesystem::path& file = entry.path();
        if (!entry.is_regular_file() || file.filename().string().starts_with(".")) continue;
        const Naming naming = unit_of(file);
        if (!naming.problem.empty()) result.problems.push_back(naming.problem);
        else if (!naming.unit) result.notes.push_back(file.filename().string() + ": passed over, named after no unit");
        else files_of_unit[*naming.unit].push_back(file);
    }

    result.recordings.resize(unit_count);
    for (std::size_t n = 0; n < unit_count; ++n) {
        const std::string unit = std::string(units[n].name) + " (" + std::to_string(n) + ")";
        auto& files = files_of_unit[n];
        if (files.empty()) {
            result.problems.push_back(unit + ": missing: add " + file_stem(n) + ".wav");
            continue;
        }
        if (files.size() > 1) {
            std::sort(files.begin(), files.end());
            std::string names;
            for (const auto& file : files) names += (names.empty() ? "" : ", ") + file.filename().string();
            result.problems.push_back(unit + ": " + std::to_string(files.size()) + " recordings (" + names +
                                      "): keep one");
            continue;
        }
        const Converted converted = convert(files.front());
        const std::string file = files.front().filename().string();
        if (!converted.problem.empty()) {
            result.problems.push_back(unit + ": " + file + " " + converted.problem);
            continue;
        }
        if (converted.clipped > 0)
            result.notes.push_back(unit + ": " + file + " goes beyond full scale in " +
                                   std::to_string(converted.clipped) + " samples, clamped: record it softer");
        result.recordings[n] = encode_wav(converted.frames, sample_rate);
    }
    return result;
}

}  // namespace syllables

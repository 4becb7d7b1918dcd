// Packing one's own recordings: any rate and channel count converted, and every unit that cannot
// go into the bank named with what to do.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "bank_layout.hpp"
#include "recordings_packer.hpp"
#include "wav_format.hpp"

namespace {

namespace fs = std::filesystem;
using syllables::units;

// A tone of `milliseconds`, left at half scale, right (if any) at a quarter.
void write_recording(const fs::path& path, int channels, int rate, double milliseconds, int format) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<std::size_t>(rate * milliseconds / 1000);
    std::vector<float> samples;
    for (std::size_t k = 0; k < frames; ++k)
        for (int c = 0; c < channels; ++c)
            samples.push_back(
                static_cast<float>((c == 0 ? 0.5 : 0.25) * std::sin(2 * std::numbers::pi * 440 * k / rate)));
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    sf_close(file);
}

class RecordingsFolder : public testing::Test {
protected:
    void SetUp() override {
        std::string name = (fs::temp_directory_path() / "recordings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder_ = name;
        // Every way a recording may come: both names, WAV and FLAC, mono and stereo, three rates.
        for (std::size_t n = 0; n < syllables::unit_count; ++n) {
            const bool numbered = n % 2 == 1;
            const fs::path file =
                folder_ / (numbered ? syllables::file_stem(n) + ".wav" : std::string(units[n].name) + ".flac");
            const int rates[] = {15625, 22050, 44100};
            write_recording(file, n % 3 == 0 ? 2 : 1, rates[n % 3], 100,
                            numbered ? SF_FORMAT_WAV | SF_FORMAT_PCM_16 : SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
        }
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path file_of(std::string_view name) const {
        const std::size_t n = *syllables::unit_index(name);
        return n % 2 == 1 ? folder_ / (syllables::file_stem(n) + ".wav") : folder_ / (std::string(name) + ".flac");
    }

    fs::path folder_;
};

TEST_F(RecordingsFolder, EveryUnitBecomesA16BitStereoFileAtTheBoardRate) {
    std::ofstream(folder_ / "notes.txt") << "not a recording";
    const syllables::PackResult result = syllables::pack_recordings(folder_);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find("notes.txt"), std::string::npos);

    for (std::size_t n = 0; n < syllables::unit_count; ++n) {
        SCOPED_TRACE(std::string(units[n].name));
        std::string problem;
        const auto format = syllables::parse_wav(result.recordings[n], problem);
        ASSERT_TRUE(format) << problem;
        EXPECT_EQ(format->channels, 2);
        EXPECT_EQ(format->rate, 15625u);
        EXPECT_EQ(format->bits, 16);
        EXPECT_NEAR(format->data_size / 4.0, 1562.5, 2.0);  // 100 ms whatever the source rate

        std::vector<std::int16_t> frames;
        syllables::append_samples(syllables::played_samples(result.recordings[n]).bytes, frames);
        const std::size_t middle = frames.size() / 2 & ~std::size_t{1};
        double left = 0, right = 0;
        for (std::size_t k = middle - 200; k < middle + 200; k += 2)
            left += std::abs(frames[k]), right += std::abs(frames[k + 1]);
        if (n % 3 == 0) EXPECT_NEAR(left / right, 2.0, 0.05);  // stereo kept apart
        else EXPECT_EQ(left, right);                           // mono on both sides
    }
}

TEST_F(RecordingsFolder, EveryUnitThatCannotGoInIsNamedWithWhatToDo) {
    fs::remove(file_of("Do"));
    write_recording(file_of("punto"), 1, 15625, 600, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::ofstream(file_of("coma"), std::ios::trunc) << "RIFF, but not really";
    write_recording(folder_ / "ka.wav", 1, 15625, 100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    fs::rename(file_of("Na"), folder_ / "070_Na.wav");
    write_recording(file_of("be"), 3, 15625, 100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    write_recording(folder_ / "bi.wav", 1, 15625, 0, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    fs::remove(file_of("bi"));

    const syllables::PackResult result = syllables::pack_recordings(folder_);
    const char* expected[] = {
        "Do (32): missing: add 032_Do.wav",
        "punto (181): 181_punto.wav lasts 600 ms, and a slot holds at most 523 ms",
        "coma (180): coma.flac cannot be read",
        "ka (49): 2 recordings (049_ka.wav, ka.wav): keep one",
        "070_Na.wav: Na is unit 69, not 70: rename it 069_Na.wav",
        "Na (69): missing",
        "be (25): 025_be.wav has 3 channels: save it as mono or stereo",
        "bi (26): bi.wav holds no sound",
    };
    for (const char* problem : expected) {
        const bool reported = std::any_of(result.problems.begin(), result.problems.end(),
                                          [&](const std::string& line) { return line.starts_with(problem); });
        EXPECT_TRUE(reported) << "not reported: " << problem;
    }
    EXPECT_EQ(result.problems.size(), std::size(expected));
}

// The tool writes a bank only from a folder without problems, and never half of one.
TEST_F(RecordingsFolder, NoBankIsWrittenWhileAUnitIsWrong) {
    const fs::path bank = folder_ / "bank.bin";
    const std::string command = std::string(MAKE_SYLLABLE_BANK) + " pack " + folder_.string() + " " + bank.string() +
                                " 2>" + (folder_ / "errors.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(fs::file_size(bank), syllables::bank_size);

    fs::remove(bank);
    fs::remove(file_of("ye"));
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(fs::exists(bank));
    EXPECT_FALSE(fs::exists(folder_ / "bank.bin.partial"));
    std::ifstream errors(folder_ / "errors.txt");
    const std::string text((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ye (105): missing"), std::string::npos) << text;
}

}  // namespace

// The bank the build made: every slot a WAV file the board can play, and sounds that join well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bank_file.hpp"
#include "bank_layout.hpp"
#include "wav_format.hpp"

namespace {

using syllables::units;

class BuiltBank : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* path = std::getenv("KIOSK_SYLLABLE_BANK");
        ASSERT_NE(path, nullptr) << "KIOSK_SYLLABLE_BANK names the bank to check";
        bank_ = syllables::read_bank(path);
    }

    static std::span<const std::uint8_t> slot(std::size_t n) { return syllables::slot_of(bank_, n); }

    // Left channel of what the board plays from slot n.
    static std::vector<std::int16_t> left(std::size_t n) {
        std::vector<std::int16_t> frames, channel;
        syllables::append_samples(syllables::played_samples(slot(n)).bytes, frames);
        for (std::size_t k = 0; k < frames.size(); k += 2) channel.push_back(frames[k]);
        return channel;
    }

    static double milliseconds(std::size_t n) { return left(n).size() * 1000.0 / syllables::sample_rate; }

    static double rms_dbfs(const std::vector<std::int16_t>& samples) {
        double sum = 0;
        for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
        return 20 * std::log10(std::sqrt(sum / samples.size()) / 32768.0);
    }

    static constexpr std::size_t first_pause = static_cast<std::size_t>(syllableId_t::espacio);
    static inline syllables::Bytes bank_;
};

TEST_F(BuiltBank, EverySlotHoldsA16BitStereoFileAtTheInterfaceRate) {
    for (std::size_t n = 0; n < syllables::unit_count; ++n) {
        SCOPED_TRACE(std::string(units[n].name));
        std::string problem;
        const auto format = syllables::parse_wav(slot(n), problem);
        ASSERT_TRUE(format) << problem;
        EXPECT_EQ(format->format_tag, 1);
        EXPECT_EQ(format->channels, 2);
        EXPECT_EQ(format->rate, 15625u);
        EXPECT_EQ(format->bits, 16);
        EXPECT_EQ(format->block_align, 4);
        EXPECT_EQ(format->byte_rate, 62500u);
        EXPECT_EQ(format->data_size % 4, 0u);

        // The board finds the same samples by its search for the first "data".
        const syllables::PlayedSamples played = syllables::played_samples(slot(n));
        EXPECT_FALSE(played.truncated);
        EXPECT_EQ(played.bytes.data(), slot(n).data() + format->data_offset);
        EXPECT_EQ(played.bytes.size(), format->data_size);
        EXPECT_EQ(format->data_offset % 2, 0u);

        const auto padding = slot(n).subspan(format->file_size);
        EXPECT_TRUE(std::all_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST_F(BuiltBank, BothChannelsAreTheSame) {
    for (std::size_t n = 0; n < syllables::unit_count; ++n) {
        std::vector<std::int16_t> frames;
        syllables::append_samples(syllables::played_samples(slot(n)).bytes, frames);
        for (std::size_t k = 0; k < frames.size(); k += 2) ASSERT_EQ(frames[k], frames[k + 1]) << units[n].name;
    }
}

TEST_F(BuiltBank, SoundsAreAudibleUnclippedAndShort) {
    for (std::size_t n = 0; n < first_pause; ++n) {
        SCOPED_TRACE(std::string(units[n].name));
        const std::vector<std::int16_t> samples = left(n);
        ASSERT_FALSE(samples.empty());
        const int peak = std::abs(
            *std::max_element(samples.begin(), samples.end(), [](int a, int b) { return std::abs(a) < std::abs(b); }));
        EXPECT_LT(peak, 32000);             // not clipped
        EXPECT_GT(peak, 32768 / 100);       // above -40 dBFS
        EXPECT_GE(milliseconds(n), 10.0);   // even the lone p keeps its burst
        EXPECT_LE(milliseconds(n), 350.0);  // a narration keeps its pace
        // Trimmed: no unit begins or ends with more than its 1 ms and 5 ms fades below -60 dBFS.
        const auto audible = [](std::int16_t s) { return std::abs(s) >= 33; };
        const auto lead = std::find_if(samples.begin(), samples.end(), audible) - samples.begin();
        const auto trail = std::find_if(samples.rbegin(), samples.rend(), audible) - samples.rbegin();
        EXPECT_LE(lead, 78);
        EXPECT_LE(trail, 78);
    }
}

TEST_F(BuiltBank, VowelsShareOneLoudness) {
    std::vector<double> levels;
    for (std::size_t n = 0; n < 5; ++n) levels.push_back(rms_dbfs(left(n)));
    const auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_LT(*loudest - *quietest, 1.0);
    EXPECT_NEAR(*loudest, -18.0, 2.0);
}

TEST_F(BuiltBank, PausesAreSilenceOfGrowingLength) {
    const double expected_ms[] = {60, 200, 400};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t n = first_pause + k;
        const std::vector<std::int16_t> samples = left(n);
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }))
            << units[n].name;
        EXPECT_NEAR(milliseconds(n), expected_ms[k], 1.0) << units[n].name;
    }
}

}  // namespace

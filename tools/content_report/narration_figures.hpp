// A narration as the board plays it: the units the speech engine cuts it into, each unit's
// recording from the syllable bank one after another, and what the engine skips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "exhibition.hpp"
#include "narration_checks.hpp"

namespace content_report {

struct SpokenUnit {
    std::size_t unit;         // its identifier, the slot of the bank
    std::size_t first_frame;  // where its recording starts in the narration
    std::size_t frames;
};

struct NarrationFigures {
    const exhibition::Narration* narration = nullptr;
    std::vector<SpokenUnit> units;
    std::vector<std::int16_t> samples;  // interleaved left, right, at the board's rate
    std::vector<exhibition::SkippedCharacter> skipped;
    std::size_t longest_silence = 0;  // frames of the longest run of silent frames

    std::size_t frames() const { return samples.size() / 2; }
    double seconds() const;
};

// Throws std::runtime_error when a unit's slot holds nothing the board can play.
NarrationFigures figures_of(const exhibition::Narration& narration, std::span<const std::uint8_t> bank);

}  // namespace content_report

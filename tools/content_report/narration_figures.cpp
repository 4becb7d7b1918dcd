#include "narration_figures.hpp"

#include <algorithm>

#include "bank_layout.hpp"
#include "rendering.hpp"
#include "spoken_units.hpp"

namespace content_report {

double NarrationFigures::seconds() const { return static_cast<double>(frames()) / syllables::sample_rate; }

NarrationFigures figures_of(const exhibition::Narration& narration, std::span<const std::uint8_t> bank) {
    NarrationFigures figures;
    figures.narration = &narration;
    figures.skipped = exhibition::skipped_characters(narration.text.bytes);
    // Unit by unit, as the board plays them, so that each one's place in the sound is known.
    for (std::size_t unit : syllables::units_spoken(narration.text.bytes)) {
        const say::Rendering one = say::render(std::span(&unit, 1), bank);
        figures.units.push_back({unit, figures.frames(), one.frames.size() / 2});
        figures.samples.insert(figures.samples.end(), one.frames.begin(), one.frames.end());
    }
    std::size_t run = 0;
    for (std::size_t frame = 0; frame < figures.frames(); ++frame) {
        const bool silent = figures.samples[2 * frame] == 0 && figures.samples[2 * frame + 1] == 0;
        run = silent ? run + 1 : 0;
        figures.longest_silence = std::max(figures.longest_silence, run);
    }
    return figures;
}

}  // namespace content_report

#include "rendering.hpp"

#include <stdexcept>

#include "bank_file.hpp"
#include "bank_layout.hpp"
#include "wav_format.hpp"

namespace say {

Rendering render(std::span<const std::size_t> units, std::span<const std::uint8_t> bank) {
    Rendering rendering;
    std::vector<bool> warned(syllables::unit_count, false);
    for (std::size_t unit : units) {
        const std::string name(syllables::units.at(unit).name);
        const syllables::PlayedSamples played = syllables::played_samples(syllables::slot_of(bank, unit));
        if (!played.found)
            throw std::runtime_error("the slot of " + name + " (" + std::to_string(unit) +
                                     ") holds no \"data\" chunk, so the kiosk cannot play it: make the bank again");
        if (played.truncated && !warned[unit])
            rendering.warnings.push_back("the recording of " + name +
                                         " claims more samples than its slot holds; "
                                         "only what lies in the slot is played");
        warned[unit] = warned[unit] || played.truncated;
        // The player sends whole frames only.
        const std::size_t whole = played.bytes.size() / syllables::bytes_per_frame * syllables::bytes_per_frame;
        syllables::append_samples(played.bytes.first(whole), rendering.frames);
    }
    return rendering;
}

}  // namespace say

/*
 * Works out the sound a text should produce and compares it with what the board heard. The text is
 * split into units, whose recordings are read from the kiosk's memory and joined into one list of
 * frames, kept per text. Both the frames and the recorded unit numbers must match, in order.
 */
#include "narrations.hpp"

#include "board/memory_map.hpp"
#include "front/instruments/unit_recorder.hpp"
#include "spoken_units.hpp"

#include <algorithm>
#include <cstring>

using namespace emu;

namespace soak {

const std::vector<AudioFrame>& Narrations::narration(const std::string& latin1) {
    auto it = narrations_.find(latin1);
    if (it != narrations_.end()) return it->second;
    std::vector<AudioFrame> frames;
    // The speech engine built for the host says which slots the kiosk plays for the text.
    for (std::size_t u : syllables::units_spoken(latin1)) {
        const std::uint32_t slot_bytes = kSyllableBank.slot_bytes;
        const std::uint8_t* slot =
            board_.board().cpu.host_pointer(kSyllableBank.slot(static_cast<unsigned>(u)), slot_bytes);
        // Searches the slot for the "data" mark, which is followed by a four-byte length and the
        // samples. A slot without the mark adds nothing.
        for (std::uint32_t i = 0; i + 8 <= slot_bytes; ++i)
            if (std::memcmp(slot + i, "data", 4) == 0) {
                std::uint32_t n;
                std::memcpy(&n, slot + i + 4, 4);
                // The length is cut to what the slot holds, then divided into four-byte frames: in
                // a 1000-byte slot with the mark at 36, a stated 2000 becomes 956, or 239 frames.
                // The loop bound keeps the subtraction from wrapping.
                n = std::min<std::uint32_t>(n, slot_bytes - i - 8) / 4;
                for (std::uint32_t f = 0; f < n; ++f) {
                    AudioFrame frame;
                    std::memcpy(&frame, slot + i + 8 + 4 * f, 4);
                    // Silent frames are dropped here because they are dropped from the heard sound
                    // too.
                    if (!(frame == AudioFrame{})) frames.push_back(frame);
                }
                break;
            }
    }
    return narrations_[latin1] = frames;
}

void Narrations::expect_heard(const std::string& symbol) {
    std::vector<AudioFrame> got;
    for (const AudioFrame& f : board_.heard)
        if (!(f == AudioFrame{})) got.push_back(f);
    // Copied before the board forgets, which happens on every path so the next check starts
    // afresh.
    const std::vector<std::size_t> played = board_.units_heard();
    board_.forget_heard();
    if (symbol.empty()) {
        if (!got.empty())
            report_.problem(std::to_string(got.size()) + " frames heard where the kiosk should be silent");
        if (!played.empty())
            report_.problem("the units " + UnitRecorder::names(played) + " recorded where the kiosk should be silent");
        return;
    }
    const std::vector<AudioFrame>& expected = narration(exhibit_.text(symbol));
    ++report_.tally.narrations_checked[symbol == "texto_presentacion" ? "the welcome" : "picture descriptions"];
    report_.tally.frames_compared += expected.size();
    if (got != expected)
        report_.problem("the narration " + symbol + " was not heard whole: " + std::to_string(got.size()) +
                        " frames of " + std::to_string(expected.size()));
    const std::vector<std::size_t> units = syllables::units_spoken(exhibit_.text(symbol));
    report_.tally.units_compared += units.size();
    if (played != units)
        report_.problem("the narration " + symbol + " was recorded as the units " + UnitRecorder::names(played));
}

}  // namespace soak

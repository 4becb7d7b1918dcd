#include "front/instruments/sound_gaps.hpp"

#include <cstring>

// Last: the firmware's headers define the register names as macros.
#include "wav_locate.h"

namespace emu {

void SoundGaps::attach(Board& board, const UnitRecorder& units) {
    detach();
    board_ = &board;
    units_ = &units;
    dry_listener_ = board.iis.ran_dry.connect([this](Time) { ran_dry(); });
    gap_listener_ = board.iis.gap_ended.connect([this](Time first, std::uint64_t frames) { gap_ended(first, frames); });
}

void SoundGaps::detach() {
    if (!board_) return;
    board_->iis.ran_dry.disconnect(dry_listener_);
    board_->iis.gap_ended.disconnect(gap_listener_);
    board_ = nullptr;
}

// The recording's samples as the kiosk's driver plays them (iis_playwawFile): whole frames of
// the data chunk its locator finds in the slot. The last sample fed is its last frame's (the
// driver loads a frame's two samples, or four bytes where the data lies at an odd address,
// before it writes them) once the source reaches that frame.
void SoundGaps::ran_dry() {
    fed_ = Fed::Untold;
    const std::optional<std::uint32_t> source = units_->last_source();
    if (!source || *source < kSyllableBank.base || *source >= kSyllableBank.end()) return;
    const std::uint32_t slot = kSyllableBank.slot(kSyllableBank.index(*source));
    const std::uint8_t* bytes = board_->cpu.host_pointer(slot, kSyllableBank.slot_bytes);
    WavSamples samples{};
    if (!bytes || !wav_locate(bytes, kSyllableBank.slot_bytes, &samples)) return;
    const std::uint32_t whole = samples.bytes & ~3u;
    if (whole == 0) return;
    const std::uint32_t last_frame = slot + samples.offset + whole - 4;
    unit_ = kSyllableBank.index(*source);
    fed_ = *source >= last_frame ? Fed::RecordingDone : Fed::MidRecording;
}

void SoundGaps::gap_ended(Time first, std::uint64_t frames) {
    switch (fed_) {
        case Fed::MidRecording:
            ++stutter_count_.gaps;
            stutter_count_.frames += frames;
            if (stutters_.size() < kKeptStutters) stutters_.push_back({first, frames, unit_});
            break;
        case Fed::RecordingDone:
            ++silences_.gaps;
            silences_.frames += frames;
            break;
        case Fed::Untold:
            ++untold_.gaps;
            untold_.frames += frames;
            break;
    }
}

nlohmann::json SoundGaps::json() const {
    nlohmann::json list = nlohmann::json::array();
    for (const Stutter& s : stutters_)
        list.push_back({{"at_seconds", to_seconds(s.at)},
                        {"frames", s.frames},
                        {"unit", {{"name", UnitRecorder::name(s.unit)}, {"number", s.unit}}}});
    return {{"stutters", {{"count", stutter_count_.gaps}, {"frames", stutter_count_.frames}, {"list", list}}},
            {"silences", {{"count", silences_.gaps}, {"frames", silences_.frames}}},
            {"untold", {{"count", untold_.gaps}, {"frames", untold_.frames}}}};
}

}  // namespace emu

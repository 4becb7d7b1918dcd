#include "front/instruments/sound_gaps.hpp"

namespace emu {

void SoundGaps::attach(Board& board, const UnitRecorder& units) {
    detach();
    board_ = &board;
    units_ = &units;
    dry_listener_ = board.iis.ran_dry.listen([this](Time) { ran_dry(); });
    gap_listener_ = board.iis.gap_ended.listen([this](Time first, std::uint64_t frames) { gap_ended(first, frames); });
}

void SoundGaps::detach() {
    if (!board_) return;
    dry_listener_.reset();
    gap_listener_.reset();
    board_ = nullptr;
}

void SoundGaps::ran_dry() {
    const std::optional<UnitRecorder::Playing>& playing = units_->playing();
    fed_ = !playing ? Fed::Untold : playing->samples_left ? Fed::MidRecording : Fed::RecordingDone;
    if (playing) unit_ = playing->unit;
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

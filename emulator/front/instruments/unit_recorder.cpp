#include "front/instruments/unit_recorder.hpp"

#include <utility>

// Last: the firmware's headers define the register names as macros.
#include "bank_layout.hpp"
#include "wav_locate.h"

namespace emu {

static_assert(kSyllableBank.count == syllables::unit_count, "the bank's slots are the speech engine's units");

namespace {

// The samples the kiosk sends for a slot's recording (iis_playwawFile), as its own locator
// (built for the host) finds them: where they begin in the slot and their bytes, whole frames.
WavSamples played_samples(const Board& board, std::size_t unit) {
    const std::uint8_t* slot =
        board.cpu.host_pointer(kSyllableBank.slot(static_cast<std::uint32_t>(unit)), kSyllableBank.slot_bytes);
    WavSamples samples{};
    if (!slot || !wav_locate(slot, kSyllableBank.slot_bytes, &samples)) return {0, 0};
    samples.bytes &= ~3u;
    return samples;
}

}  // namespace

void UnitRecorder::attach(Board& board) {
    detach();
    board_ = &board;
    began_.reset();
    one_began_ = false;
    under_way_.reset();
    under_way_counted_ = false;
    samples_left_ = 0;
    playing_.reset();
    board.cpu.watch_first_loads({kSyllableBank.base, kSyllableBank.end() - kSyllableBank.base},
                                [this](std::uint32_t address) { loaded(address); });
    sample_listener_ = board.iis.transmit_sample_taken.listen([this] { sample_taken(); });
}

void UnitRecorder::detach() {
    if (!board_) return;
    board_->cpu.watch_first_loads({}, {});
    sample_listener_.reset();
    board_ = nullptr;
}

// Loads count once the sound interface runs: the boot program reads the whole bank to check it
// before the kiosk sets the interface up, and the kiosk reads a recording only to play it.
void UnitRecorder::loaded(std::uint32_t address) {
    if (!board_->iis.line().running) return;
    if (kSyllableBank.starts_slot(address)) began_ = kSyllableBank.index(address);
    else if (!one_began_) under_way_ = address;
}

void UnitRecorder::sample_taken() {
    if (began_) {
        const std::size_t unit = *std::exchange(began_, std::nullopt);
        start(unit);
        one_began_ = true;
        samples_left_ = played_samples(*board_, unit).bytes / 2;
    } else if (!one_began_) {
        taken_under_way();
        return;
    }
    // After the last one, the next recording's first load finds its page forgotten.
    if (samples_left_ && --samples_left_ == 0) board_->cpu.forget_watched_pages();
    playing_ = Playing{units_.back(), samples_left_};
}

// Until a recording is heard to begin, every sample forgets the record: each frame's first
// load is heard of, and where it was tells the recording under way and how far it has got.
void UnitRecorder::taken_under_way() {
    board_->cpu.forget_watched_pages();
    if (const std::optional<std::uint32_t> at = std::exchange(under_way_, std::nullopt)) {
        // This sample is the first of the frame loaded there.
        const std::size_t unit = kSyllableBank.index(*at);
        if (!under_way_counted_) {
            start(unit);
            under_way_counted_ = true;
        }
        const WavSamples samples = played_samples(*board_, unit);
        const std::uint32_t data = kSyllableBank.slot(static_cast<std::uint32_t>(unit)) + samples.offset;
        const std::uint32_t frames = samples.bytes / 4, frame = *at >= data ? (*at - data) / 4 : 0;
        samples_left_ = frame < frames ? (frames - frame) * 2 - 1 : 0;
    } else if (!under_way_counted_) {
        return;  // from no recording heard of yet
    } else if (samples_left_) {
        --samples_left_;
    }
    playing_ = Playing{units_.back(), samples_left_};
}

void UnitRecorder::start(std::size_t unit) {
    units_.push_back(unit);
    unit_started(units_.size() - 1);
}

std::string UnitRecorder::name(std::size_t unit) {
    return unit < syllables::unit_count ? std::string(syllables::units[unit].name) : "?";
}

std::string UnitRecorder::lines(const std::vector<std::size_t>& units) {
    std::string text;
    for (std::size_t unit : units) text += name(unit) + " " + std::to_string(unit) + "\n";
    return text;
}

nlohmann::json UnitRecorder::json(const std::vector<std::size_t>& units) {
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t unit : units) list.push_back({{"name", name(unit)}, {"number", unit}});
    return list;
}

std::string UnitRecorder::names(const std::vector<std::size_t>& units) {
    std::string text;
    for (std::size_t unit : units) text += (text.empty() ? "" : " ") + name(unit);
    return text;
}

}  // namespace emu

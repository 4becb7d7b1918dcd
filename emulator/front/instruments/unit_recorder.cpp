#include "front/instruments/unit_recorder.hpp"

// Last: the firmware's headers define the register names as macros.
#include "bank_layout.hpp"

namespace emu {

static_assert(kSyllableBank.count == syllables::unit_count, "the bank's slots are the speech engine's units");

void UnitRecorder::attach(Board& board) {
    detach();
    board_ = &board;
    last_load_.reset();
    last_source_.reset();
    board.cpu.observe_reads(kSyllableBank.base, kSyllableBank.end() - 1,
                            [this](std::uint32_t address) { last_load_ = address; });
    sample_listener_ = board.iis.transmit_sample_taken.connect([this] { sample_taken(); });
}

void UnitRecorder::detach() {
    if (!board_) return;
    board_->cpu.observe_reads(0, 0, {});
    board_->iis.transmit_sample_taken.disconnect(sample_listener_);
    board_ = nullptr;
}

void UnitRecorder::sample_taken() {
    if (!last_load_) return;  // not from the bank
    const std::uint32_t source = *last_load_;
    const std::size_t unit = kSyllableBank.index(source);
    const bool same_recording = !units_.empty() && units_.back() == unit && source >= *last_source_;
    if (!same_recording) {
        units_.push_back(unit);
        unit_started(units_.size() - 1);
    }
    last_source_ = source;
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

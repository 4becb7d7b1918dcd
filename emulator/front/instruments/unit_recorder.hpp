// The recordings of the syllable bank the firmware played, in order, found from where the sound
// came. The kiosk plays a recording (iis_playwawFile) by searching its slot for the "data" tag
// from the slot's first byte on, then sends the samples the tag's length gives (within the slot,
// whole frames), and reads nothing of another slot meanwhile: a load of a slot's first byte
// begins a recording, and the samples the IIS transmit FIFO takes after it, up to the next such
// load, are that recording's. Matching sample values could not tell the pauses apart (silent
// recordings of different lengths); this tells them apart like the syllables, and a unit
// played twice in a row counts twice.
//
// The processor's loads from the bank are watched through its record of the pages it uses
// (Cpu::watch_first_loads), which costs nothing per load: the record is emptied after each
// recording's last sample, so the next recording's first load, at its slot's first byte, is
// always heard of. A recording already under way when the recorder is attached (a run from a
// snapshot taken mid-sound) is the slot the processor loads from before its samples: until a
// recording is heard to begin, the record is emptied at every sample, so every frame's first
// load is heard of. Samples a DMA transfer moves are not seen; the kiosk plays by polling.
#pragma once

#include "board/board.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu {

class UnitRecorder {
public:
    UnitRecorder() = default;
    UnitRecorder(const UnitRecorder&) = delete;
    UnitRecorder& operator=(const UnitRecorder&) = delete;
    ~UnitRecorder() { detach(); }

    // Watches the processor's loads from the bank and the samples the board's sound interface
    // takes. The units carry over from board to board.
    void attach(Board& board);
    void detach();

    const std::vector<std::size_t>& units() const { return units_; }
    // The recording the last sample the interface took belongs to, and how many of its samples
    // are still to come (0 once its last has gone in), or nullopt before any from the bank.
    struct Playing {
        std::size_t unit;
        std::uint32_t samples_left;
    };
    const std::optional<Playing>& playing() const { return playing_; }
    // Told when a unit starts playing, with its index in units().
    Signal<std::size_t> unit_started;

    static std::string name(std::size_t unit);  // "ma", "espacio"
    // "ma 59\n" a unit, as `say --ids` prints them.
    static std::string lines(const std::vector<std::size_t>& units);
    // [{"name": "ma", "number": 59}, ...]
    static nlohmann::json json(const std::vector<std::size_t>& units);
    // "ma Na na coma", for messages.
    static std::string names(const std::vector<std::size_t>& units);

private:
    void loaded(std::uint32_t address);
    void sample_taken();
    void taken_under_way();
    void start(std::size_t unit);

    Board* board_ = nullptr;
    Connection sample_listener_;
    std::optional<std::size_t> began_;        // the slot whose first byte was loaded since the last sample
    bool one_began_ = false;                  // since the recorder was attached
    std::optional<std::uint32_t> under_way_;  // before that, the load heard of since the last sample
    bool under_way_counted_ = false;
    std::uint32_t samples_left_ = 0;  // of the recording playing
    std::optional<Playing> playing_;
    std::vector<std::size_t> units_;
};

}  // namespace emu

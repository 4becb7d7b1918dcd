// The recordings of the syllable bank the firmware played, in order, found from where the sound
// came: every sample the IIS transmit FIFO takes is put down to the bank slot the processor
// last loaded from. Matching sample values could not tell the pauses apart (silent recordings
// of different lengths), and this tells them apart like the syllables. A recording starts
// again where a sample's source goes back within its slot: the same unit twice in a row.
// Samples a DMA transfer moves are not seen; the kiosk plays by polling.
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

    // Watches the processor's loads from the bank (a hook that costs only while attached) and
    // the samples the board's sound interface takes. The units carry over from board to board.
    void attach(Board& board);
    void detach();

    const std::vector<std::size_t>& units() const { return units_; }
    // Where in the bank the last sample the interface took came from (the processor's last load
    // from the bank before it), or nullopt before any.
    std::optional<std::uint32_t> last_source() const { return last_source_; }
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
    void sample_taken();

    Board* board_ = nullptr;
    std::size_t sample_listener_ = 0;
    std::optional<std::uint32_t> last_load_;    // the bank address the processor last loaded from
    std::optional<std::uint32_t> last_source_;  // that of the previous sample
    std::vector<std::size_t> units_;
};

}  // namespace emu

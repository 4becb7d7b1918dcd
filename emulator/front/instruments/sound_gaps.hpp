// The IIS interface's gaps (its transmit FIFO running dry, then fed again) told apart by what
// the firmware was feeding when it ran dry, from the recording the last sample belongs to and
// the samples it still has (the unit recorder):
// - a stutter: a recording of the syllable bank had frames left; the firmware fell behind
//   between two samples of one sound, which a listener hears. Each is kept with its time, its
//   length and the unit being played.
// - a silence: the last sample was a recording's last frame; the firmware had stopped feeding
//   between two sounds (the kiosk leaves the interface transmitting while it waits).
// - untold: the last sample came from no recording of the bank (or none has played yet).
#pragma once

#include "board/board.hpp"
#include "front/instruments/unit_recorder.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class SoundGaps {
public:
    static constexpr std::size_t kKeptStutters = 100;

    SoundGaps() = default;
    SoundGaps(const SoundGaps&) = delete;
    SoundGaps& operator=(const SoundGaps&) = delete;
    ~SoundGaps() { detach(); }

    // Listens to the board's sound interface; `units` must be attached to the same board.
    void attach(Board& board, const UnitRecorder& units);
    void detach();

    struct Stutter {
        Time at;               // the first frame that found the FIFO empty
        std::uint64_t frames;  // how many went out silent
        std::size_t unit;      // the recording being played
    };
    struct Count {
        std::uint64_t gaps = 0, frames = 0;
    };
    const std::vector<Stutter>& stutters() const { return stutters_; }  // the first kKeptStutters
    const Count& stutter_count() const { return stutter_count_; }
    const Count& silences() const { return silences_; }
    const Count& untold() const { return untold_; }

    // {"stutters": {"count", "frames", "list": [{"at_seconds", "frames", "unit": {"name", "number"}}]},
    //  "silences": {"count", "frames"}, "untold": {"count", "frames"}}
    nlohmann::json json() const;

private:
    enum class Fed { Untold, MidRecording, RecordingDone };
    void ran_dry();
    void gap_ended(Time first, std::uint64_t frames);

    Board* board_ = nullptr;
    const UnitRecorder* units_ = nullptr;
    Connection dry_listener_, gap_listener_;
    Fed fed_ = Fed::Untold;  // when the present dry spell began
    std::size_t unit_ = 0;
    std::vector<Stutter> stutters_;
    Count stutter_count_, silences_, untold_;
};

}  // namespace emu

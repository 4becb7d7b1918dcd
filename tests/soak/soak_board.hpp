// The board under the soak: the real image booted from its flash as a real board boots it,
// power-cycled, run, and seen and heard as a visitor does: its console's bytes, the codec's
// frames, the frame buffer. An access it refuses, a misaligned one, a warning and a stop are
// problems.
#pragma once

#include "kiosk_expectations.hpp"
#include "report.hpp"

#include "board/board.hpp"
#include "front/app/board_setup.hpp"
#include "front/instruments/coverage.hpp"
#include "front/instruments/unit_recorder.hpp"

#include <memory>
#include <string>
#include <vector>

namespace soak {

class SoakBoard {
public:
    // The flash image, the kiosk's image and the manifest in `image_dir`; the board is loaded,
    // not yet booted, so that its clock can be set first.
    SoakBoard(Report& report, const std::string& image_dir);

    emu::Board& board() { return *board_; }
    void boot();
    // The board switched off and on again (its ticks noted first).
    void power_cycle();

    // Virtual time over every power cycle.
    emu::Time total_time() const { return before_reset_ + board_->now(); }
    bool stopped() const { return stopped_; }
    void run_for(emu::Time duration);
    void press(unsigned key, emu::Time hold);
    void bounce(unsigned key);
    // Runs until the kiosk has spoken and then stayed silent for 300 ms (at most `wait_for`);
    // false if nothing was spoken.
    bool wait_until_quiet(emu::Time wait_for = 60 * kSecond);

    // The frame buffer without the clock's cells; once it stays as it is for 20 ms (drawing never
    // takes that long).
    Screen screen();
    Screen still_screen();
    // The frame buffer as it is, for the clock's cells.
    const std::uint8_t* frame_buffer();
    // What the console sent since it was last cleared, and what the codec put out and the
    // units the unit recorder saw played since forget_heard.
    std::string serial;
    std::vector<emu::AudioFrame> heard;
    std::vector<std::size_t> units_heard() const;
    void forget_heard();

    // The accesses refused or misaligned and the warnings since the last look, as problems.
    void check_accesses();
    // The longest isr_tick, entry to return, over every tick of the run (each board's record is
    // taken before a power cycle replaces it).
    void note_ticks();

private:
    void attach();

    Report& report_;
    emu::BoardSetup setup_;
    std::unique_ptr<emu::Board> board_;
    std::unique_ptr<emu::SuiteCoverage> coverage_;  // with S3CEV40_COVERAGE_DIR set: make coverage
    emu::Connection codec_listener_;
    emu::UnitRecorder recorder_;  // its units carry over from board to board
    std::size_t units_heard_ = 0;
    emu::Time before_reset_ = 0;  // virtual time of the boards before the last power cycle
    bool stopped_ = false;
    std::uint64_t refused_ = 0, misaligned_ = 0;
    std::size_t warnings_ = 0;
};

}  // namespace soak

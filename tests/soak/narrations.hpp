// What the kiosk must be heard saying: a text's narration is the frames of the recordings its
// units play, in order, as the speech engine built for the host picks the units, each as far
// as its slot of the syllable bank holds it.
#pragma once

#include "report.hpp"
#include "soak_board.hpp"

#include <map>
#include <string>
#include <vector>

namespace soak {

class Narrations {
public:
    Narrations(SoakBoard& board, Report& report) : board_(board), report_(report) {}
    // What was heard since the board's `heard` was last cleared is the narration of the text
    // `symbol`, whole, or silence for "" (silence left out on both sides: the interface running
    // dry for a moment is no loss); `heard` is cleared.
    void expect_heard(const std::string& symbol);

private:
    const std::vector<emu::AudioFrame>& narration(const std::string& latin1);

    SoakBoard& board_;
    Report& report_;
    std::map<std::string, std::vector<emu::AudioFrame>> narrations_;
};

}  // namespace soak

// What the kiosk must be heard saying: a text's narration (the content folder's text) is the
// frames of the recordings its units play, in order, as the speech engine built for the host
// picks the units, each as far as its slot of the syllable bank holds it; and the units the
// unit recorder saw played are those units.
#pragma once

#include "report.hpp"
#include "soak_board.hpp"

#include <map>
#include <string>
#include <vector>

namespace soak {

class Narrations {
public:
    Narrations(SoakBoard& board, const Exhibit& exhibit, Report& report)
        : board_(board), exhibit_(exhibit), report_(report) {}
    // What was heard since the board last forgot it is the narration of the text `symbol`, whole
    // (silence left out on both sides: the interface running dry for a moment is no loss), and
    // the units recorded meanwhile are its units; or silence, for "". The board then forgets it.
    void expect_heard(const std::string& symbol);

private:
    const std::vector<emu::AudioFrame>& narration(const std::string& latin1);

    SoakBoard& board_;
    const Exhibit& exhibit_;
    Report& report_;
    std::map<std::string, std::vector<emu::AudioFrame>> narrations_;
};

}  // namespace soak

// The kiosk seen from outside through a fixed visit, for tests that two ways of running it are
// the same run: the serial line, the codec's output and the frame buffer every half second, each
// at its virtual time counted from main, and the instructions accounted from main.
#pragma once

#include "harness/board_fixture.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace boardtest {

struct ObservedRun {
    std::string serial;  // from main on
    std::vector<std::tuple<emu::Time, std::int16_t, std::int16_t, std::uint64_t>> audio;
    std::vector<std::vector<std::uint8_t>> screens;  // the frame buffer every half second
    std::uint64_t instructions = 0;
    emu::Time end = 0;
    bool operator==(const ObservedRun&) const = default;
};

class ObservedRunTest : public BoardTest {
protected:
    void SetUp() override {}
    // From main, at a fixed date and time: the welcome, the Spanish menu, the first picture and
    // the start of its narration. The board starts directly at main, or boots its flash. With
    // `console`, an administration session comes after the welcome (keys and their key-release
    // delays, lists and toggles, a wrong option's pause, the clock set), then the welcome again.
    enum class From { Main, Flash };
    ObservedRun run_kiosk(From from, const emu::BoardOptions& options = {}, bool console = false);
    // Fails the test, naming what differs, unless `a` and `b` are the same run: the same bytes,
    // frames and screens at the same times, and the instructions to `slack` (the processor hands
    // back to the devices at the end of a translated block past the run's end, and the blocks
    // are cut where the pending events fall, which a different start can shift by a few).
    static void expect_same_run(const ObservedRun& a, const ObservedRun& b, std::uint64_t slack = 0);
};

}  // namespace boardtest

// Skipping idle polling loops and counting software delays is a speed-up only: the kiosk run
// with it and without it must be the same run, seen from outside (serial line, screen, sound,
// each at its virtual time) and counted inside (instructions accounted), the boot program's
// loops included, through an administration session on the console (its keys and key-release
// delays, a wrong option's pause, the clock set).
#include "harness/observed_run.hpp"

using namespace boardtest;

namespace {

class IdleSkipTest : public ObservedRunTest {
protected:
    ObservedRun run_kiosk(bool idle_skip) {
        emu::BoardOptions options;
        options.idle_skip = idle_skip;
        ObservedRun seen = ObservedRunTest::run_kiosk(From::Flash, options, true);
        if (idle_skip)
            EXPECT_GT(board->cpu.skipped_instructions(), seen.instructions / 2) << "most of the run is idle polling";
        else EXPECT_EQ(board->cpu.skipped_instructions(), 0u);
        return seen;
    }
};

TEST_F(IdleSkipTest, TheKioskRunsTheSameWithAndWithoutSkipping) {
    ObservedRun skipped = run_kiosk(true);
    const emu::Time skipped_main_at = main_at;
    ObservedRun full = run_kiosk(false);
    EXPECT_EQ(skipped_main_at, main_at) << "the boot took as long";
    expect_same_run(skipped, full);
    EXPECT_NE(full.serial.find("Introduzca nueva fecha"), std::string::npos) << "the console answered";
}

}  // namespace

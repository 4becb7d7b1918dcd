// A booted board with the real kiosk image, for tests that call the firmware's functions by
// name and look at registers, memory, pins and the serial line.
#pragma once

#include "board/board.hpp"
#include "front/instruments/coverage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace boardtest {

std::string image_dir();
// The address the firmware's s3c44b0x.h gives the register named `name`; fails the test
// (and gives 0) for a name it does not have.
std::uint32_t register_address(std::string_view name);

class BoardTest : public ::testing::Test {
protected:
    // Loads kiosk.elf (and, with `with_media`, the manifest's pictures and bank), boots, and
    // leaves the processor at main without running it.
    void SetUp() override { start(false); }
    void start(bool with_media, const emu::BoardOptions& options = {});
    // The board as a museum switches it on: from reset with `flash` (or image_dir()'s flash.bin),
    // not yet run; kiosk.elf and boot.elf give the names. The serial line is captured from the first byte.
    void start_at_reset(const emu::BoardOptions& options = {});
    void start_at_reset(const std::vector<std::uint8_t>& flash, const emu::BoardOptions& options = {});
    // Runs the boot program until it enters main (fails the test if it does not within
    // `limit`) and records when. The real-time clock's second starts there, as it does at a
    // direct start's time 0, so that from main on the run is the direct start's, shifted.
    void run_to_main(emu::Time limit = 5 * emu::kTicksPerSecond);
    // Both from reset: the kiosk at main, its boot messages taken off the serial line.
    void start_from_flash(const emu::BoardOptions& options = {});
    emu::Time main_at = 0;                   // when main was entered (0 in a direct start)
    std::uint64_t instructions_to_main = 0;  // executed and accounted until then
    // Every test fails if the firmware touched a register no model implements.
    void TearDown() override;

    // Calls the firmware function `name` with up to four word arguments in supervisor mode and
    // returns r0. Runs interrupts as they come. Fails the test if it does not return within
    // `limit` of virtual time.
    std::uint32_t call(const std::string& name, std::initializer_list<std::uint32_t> args = {},
                       emu::Time limit = 10 * emu::kTicksPerSecond);
    // Starts a call without waiting for it; finish_call() runs it to its return.
    void begin_call(const std::string& name, std::initializer_list<std::uint32_t> args = {});
    std::uint32_t finish_call(emu::Time limit = 10 * emu::kTicksPerSecond);

    std::uint32_t symbol(const std::string& name) const { return board->symbol(name); }
    std::uint32_t peek32(std::uint32_t address);  // memory, or a register through the bus
    std::uint8_t peek8(std::uint32_t address);
    void poke32(std::uint32_t address, std::uint32_t value);
    void poke8(std::uint32_t address, std::uint8_t value);
    // A zero-terminated string placed in a scratch area of SDRAM, for string arguments.
    std::uint32_t scratch_string(const std::string& text);
    std::uint32_t scratch(std::uint32_t bytes);  // a zeroed scratch block

    void run_for(emu::Time duration) { board->run_for(duration); }
    // Everything UART0 has sent since the last call.
    std::string take_serial();

    std::unique_ptr<emu::Board> board;
    std::unique_ptr<emu::ElfImage> image;

private:
    // Replaces the board (and reads the image), the coverage following it.
    void new_board(const emu::BoardOptions& options);
    // With S3CEV40_COVERAGE_DIR set, what the test ran counts into `make coverage`.
    std::unique_ptr<emu::SuiteCoverage> coverage_;
    std::string serial_;
    std::uint32_t scratch_next_ = 0;
};

}  // namespace boardtest

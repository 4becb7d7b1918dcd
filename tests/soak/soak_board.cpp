/*
 * Boots the kiosk's image on an emulated board, works its keys and gathers what it shows, sends
 * and plays. Presses, bounces and waits pass virtual time through run_for, which reports a stop
 * once and then does nothing; the waiting loops test stopped_ so that they end too. The handlers
 * set by attach fill serial and heard while the board runs, and have to be set again after each
 * power cycle. check_accesses should be called before power_cycle, which forgets how far the
 * reporting had come.
 */
#include "soak_board.hpp"

#include "front/files/elf_file.hpp"
#include "front/files/flash_file.hpp"

#include <cstdio>

namespace soak {

using namespace emu;

SoakBoard::SoakBoard(Report& report, const std::string& image_dir) : report_(report) {
    setup_.options.start = Start::Reset;
    setup_.flash = read_flash_image(image_dir + "/flash.bin");
    setup_.image = read_elf(image_dir + "/kiosk.elf");
    board_ = load_board(setup_);
    coverage_ = SuiteCoverage::from_environment(image_dir + "/kiosk.elf", "kiosk_soak");
}

void SoakBoard::boot() {
    board_->boot();
    attach();
}

void SoakBoard::attach() {
    if (coverage_) coverage_->attach(*board_);
    recorder_.attach(*board_);
    // Messages handed to the sink are dropped; check_accesses reads the counts and lists in
    // diagnostics instead.
    board_->diagnostics.sink = [](const std::string&) {};
    // This handler and the next capture this, so the SoakBoard must stay at one address while they
    // are connected.
    board_->uart0.transmitted.connect([this](std::uint8_t byte) { serial.push_back(static_cast<char>(byte)); });
    codec_listener_ = board_->codec.add_output_listener(
        [this](Time, AudioFrame frame, std::uint64_t count) { heard.insert(heard.end(), count, frame); });
}

void SoakBoard::power_cycle() {
    note_ticks();
    // The clock is read before reset_board, so total_time keeps counting across boards.
    before_reset_ += board_->now();
    if (coverage_) coverage_->detach();
    recorder_.detach();
    reset_board(board_, setup_);
    // These say how much of one board's diagnostics has been reported. Left at 2, warnings_ would
    // skip the first two warnings of the next board.
    refused_ = misaligned_ = 0;
    warnings_ = 0;
    attach();
}

void SoakBoard::run_for(Time duration) {
    if (stopped_) return;
    Board::Outcome outcome = board_->run_for(duration);
    if (outcome != Board::Outcome::TimeReached) {
        report_.problem(std::string("the run stopped (") + board_->cpu.bus_error() + "), pc " +
                        board_->image()->describe(board_->cpu.pc()));
        stopped_ = true;
    }
}

void SoakBoard::check_accesses() {
    Diagnostics& d = board_->diagnostics;
    // Both counts are cumulative, so a change in either reports the running totals and the whole
    // list again, not just the new accesses.
    if (d.refused_count() != refused_ || d.misaligned_count() != misaligned_) {
        refused_ = d.refused_count();
        misaligned_ = d.misaligned_count();
        std::string what =
            "refused register accesses " + std::to_string(refused_) + ", misaligned " + std::to_string(misaligned_);
        for (const RefusedAccess& a : d.refused_accesses()) {
            char text[120];
            std::snprintf(text, sizeof text, "; %s %s 0x%08x (pc 0x%08x)", a.register_name.c_str(),
                          a.write ? "write" : "read", a.address, a.pc);
            what += text;
        }
        report_.problem(what);
    }
    for (; warnings_ < d.warnings().size(); ++warnings_)
        report_.problem("the board warned: " + d.warnings()[warnings_]);
}

void SoakBoard::note_ticks() {
    const InterruptTiming::Record& tick = board_->irq_timing.records()[source::kTick];
    // Adds the record's full count, so a second call for the same board would count its ticks
    // twice.
    report_.tally.ticks += tick.count;
    report_.tally.worst_tick = std::max(report_.tally.worst_tick, tick.max_instructions);
}

void SoakBoard::press(unsigned key, Time hold) {
    board_->keypad.press(key);
    run_for(hold);
    board_->keypad.release(key);
    ++report_.tally.presses;
}

void SoakBoard::bounce(unsigned key) {
    board_->keypad.bounce(key, 10 * kMs);
    run_for(20 * kMs);
    ++report_.tally.bounces;
}

bool SoakBoard::wait_until_quiet(Time wait_for) {
    // Silence is measured from the 50 ms step that last saw the frame count move, so six unchanged
    // steps make 300 ms. The limit is tested only before a step: with wait_for at 120 ms the loop
    // runs to 150 ms.
    const Time quiet = 300 * kMs, limit = board_->now() + wait_for;
    board_->iis.sync();
    std::uint64_t frames = board_->iis.frames();
    Time last_change = board_->now();
    bool played = false;
    while (!stopped_ && board_->now() < limit) {
        run_for(50 * kMs);
        board_->iis.sync();
        if (board_->iis.frames() != frames) {
            frames = board_->iis.frames();
            played = true;
            last_change = board_->now();
        }
        if (played && board_->now() - last_change >= quiet) return true;
    }
    // At the limit or after a stop, true means only that something was played, perhaps without the
    // silence after it.
    return played;
}

const std::uint8_t* SoakBoard::frame_buffer() {
    return board_->cpu.host_pointer(board_->symbol("lcd_buffer"), kScreenBytes);
}

Screen SoakBoard::screen() { return without_clock(frame_buffer()); }

Screen SoakBoard::still_screen() {
    Screen s = screen();
    // At most 20 comparisons, 400 ms in all; a screen that keeps changing is returned as last
    // seen.
    for (int i = 0; i < 20 && !stopped_; ++i) {
        run_for(20 * kMs);
        Screen again = screen();
        if (again == s) return s;
        s = std::move(again);
    }
    return s;
}

std::vector<std::size_t> SoakBoard::units_heard() const {
    // The recorder's list is not cleared; units_heard_ marks where the part not yet forgotten
    // begins.
    return {recorder_.units().begin() + static_cast<std::ptrdiff_t>(units_heard_), recorder_.units().end()};
}

void SoakBoard::forget_heard() {
    heard.clear();
    units_heard_ = recorder_.units().size();
}

}  // namespace soak

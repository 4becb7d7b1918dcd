// --record FILE: every input of a run, at its virtual time, written as a script that --script
// replays to the identical run. The inputs are taken where they reach the board (the keypad's
// contacts, UART0's receiver and the bytes it drops, the clock's settings, the exceptions
// forced, the debugger's writes to memory and registers) whichever front end gave them, the
// window, a console, a script, the control socket or the debugger; plus the resets the run
// reports.
// Lines are written as they come, so a run that is killed leaves its recording up to then.
#pragma once

#include "board/board.hpp"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace emu {

class InputRecorder {
public:
    // Throws std::runtime_error if `file` cannot be written. `heading` goes in the script's
    // first comment lines (how the run was started, what the replay needs).
    InputRecorder(const std::string& file, const std::string& heading);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Follows `board` from now. `with_clock`: the run's first board, booted (not from a
    // snapshot) and not yet run: the clock's setting is written first. A reset's fresh board
    // goes on with the clock as the replay's reset carries it.
    void attach(Board& board, bool with_clock = false);
    void detach();

    // What the run itself does to the board.
    void reset();  // before the fresh board is attached
    // The run ends: its last moment, so that the replay runs as long. `board_stopped`: the board
    // stopped (a bus error, a watchdog reset), maybe at the very moment of the last input: the
    // replay runs on from there until it stops the same way.
    void finish(bool board_stopped = false);

    // A text as a script's quoted argument reads it back.
    static std::string quoted(const std::string& bytes);

private:
    void line(const std::string& text);
    void at_now();
    // The clock as it stands now, as the line that sets it so.
    std::string clock_line() const;
    // A setting of the clock is written once the settings made at one moment are complete.
    void write_clock_setting();

    std::string file_;
    std::ofstream out_;
    Board* board_ = nullptr;
    Connection keypad_tap_, uart_tap_, drop_tap_, exception_tap_, clock_tap_, memory_tap_, register_tap_;
    Time written_at_ = 0;
    std::string clock_setting_;  // the latest setting at the present moment, not yet written
    bool finished_ = false;
};

}  // namespace emu

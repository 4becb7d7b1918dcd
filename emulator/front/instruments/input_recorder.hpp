// --record FILE: every input of a run, at its virtual time, written as a script that --script
// replays to the identical run. The inputs are taken where they reach the board's models (the
// keypad's contacts, UART0's receiver) whichever front end gave them, the window, a console,
// a script or the control socket, and the exceptions a script forces; plus the resets and the
// debugger's writes the run reports.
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
    void line_dropped();  // a new console client: the bytes UART0 has not taken in are dropped
    void memory_written(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    void register_written(unsigned n, std::uint32_t value);
    // The run ends: its last moment, so that the replay runs as long.
    void finish();

    // A text as a script's quoted argument reads it back.
    static std::string quoted(const std::string& bytes);

private:
    void line(const std::string& text);
    void at_now();

    std::string file_;
    std::ofstream out_;
    Board* board_ = nullptr;
    Connection keypad_tap_, uart_tap_, exception_tap_;
    Time written_at_ = 0;
    bool finished_ = false;
};

}  // namespace emu

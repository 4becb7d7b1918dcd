// The headless script language of the emulated board, one command per line:
//   wait DURATION                 run for DURATION of virtual time (1.5s, 30ms, 250us)
//   type "TEXT"                   bytes into UART0's receiver (C escapes and \xNN)
//   expect "TEXT" [within D]      run until TEXT appears in the serial output after the point
//                                 where the previous expect matched (default within 10s)
//   exception undef|swi|pabort|dabort|fiq   the processor takes it at the next instruction
//                                 boundary (an FIQ even with the CPSR's F bit set)
//   quit                          end the run
// '#' starts a comment. Commands of the board's other devices, and the run's own `reset`, are
// added to the same table.
#pragma once

#include "board/board.hpp"
#include "front/control/script_text.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace emu {

struct ScriptStatus {
    enum Kind { Ok, Usage, Failed } kind = Ok;
    std::string text;  // what went wrong; for Ok, what the command reads out (screen-text's text, UTF-8)
    static ScriptStatus ok(std::string reading) { return {Ok, std::move(reading)}; }
    static ScriptStatus usage(std::string text) { return {Usage, std::move(text)}; }
    static ScriptStatus failed(std::string text) { return {Failed, std::move(text)}; }
};

class ScriptRunner {
public:
    enum class Result { Finished, Quit, Failed, BadUsage, BoardStopped, Interrupted, Cancelled };

    ScriptRunner(Board& board, std::string file_name, std::vector<ScriptLine> lines);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs the script until it ends, quits, fails, or virtual time reaches `deadline`.
    Result run(Time deadline);
    // Runs one command (a control client's), the board bounded by the deadline of set_deadline:
    // Finished once it went well, else why not, with failure() saying why; `reading` gets what
    // the command reads out.
    Result run_command(const ScriptLine& line, std::string& reading);
    void set_deadline(Time deadline) { deadline_ = std::min(deadline, kEndOfTime); }
    // Serial output seen so far (the runner taps UART0's transmitter).
    const std::string& serial_output() const { return output_; }
    const std::string& failure() const { return failure_; }
    // Every byte the board sends goes here too (a file, the terminal).
    std::function<void(std::uint8_t)> serial_sink;
    // What a command of the script reads out ("FILE:LINE: screen-text: ..."), for the person.
    std::function<void(const std::string&)> on_reading;
    // Asked between slices of the board's run: true ends the script there (Ctrl-C, a kill).
    std::function<bool()> interrupted;
    // Called between slices of the board's run, before `interrupted` is asked: a control
    // client's events go out and its requests come in meanwhile.
    std::function<void()> between_slices;
    // Ends the command running now where the board is (a control client cancelled it, or left):
    // run_command returns Cancelled, failure() saying `why`.
    void cancel(std::string why) {
        cancelled_ = true;
        failure_ = std::move(why);
    }

    // A command of another device; it may run the board with run_board_until.
    using Handler = std::function<ScriptStatus(ScriptRunner&, const ScriptLine&)>;
    void add_command(const std::string& name, Handler handler);

    Board& board() { return *board_; }
    // Goes on with `board` (a reset made a fresh one): the serial output and the point the
    // next expect looks from carry over, so an expect after a reset sees the new start-up; a
    // board that had stopped is forgotten.
    void attach(Board& board);
    // Lets the board go (its UART0 untapped) before a reset destroys it.
    void detach();
    Time deadline() const { return deadline_; }
    // Runs the board until `until` (bounded by the run's deadline) or until `done` holds;
    // `done` is checked whenever a device event has run.
    Board::Outcome run_board_until(Time until, const std::function<bool()>& done = {});
    // The board's run was cut short by its stopping or an interruption: an expectation the
    // command had could not be looked for to its end, and it is not a failure.
    bool cut_short() const { return board_stopped_ || interrupted_ || cancelled_; }
    bool board_stopped() const { return board_stopped_; }
    // What stopped it (BusError, Halted, ...), once board_stopped().
    Board::Outcome stopped_by() const { return stopped_by_; }

private:
    ScriptStatus execute(const ScriptLine& line);
    Board* board_ = nullptr;
    Connection serial_tap_;
    std::string file_name_;
    std::vector<ScriptLine> lines_;
    std::string output_;
    std::size_t expect_from_ = 0;
    std::string failure_;
    Time deadline_ = kEndOfTime;
    bool quit_ = false;
    bool board_stopped_ = false;
    Board::Outcome stopped_by_ = Board::Outcome::Running;
    bool interrupted_ = false;
    bool cancelled_ = false;
    std::vector<std::pair<std::string, Handler>> commands_;
};

}  // namespace emu

#include "front/control/script.hpp"

#include <stdexcept>

namespace emu {

ScriptRunner::ScriptRunner(Board& board, std::string file_name, std::vector<ScriptLine> lines)
    : file_name_(std::move(file_name)), lines_(std::move(lines)) {
    attach(board);
}

void ScriptRunner::attach(Board& board) {
    detach();
    board_ = &board;
    board_stopped_ = false;
    serial_tap_ = board_->uart0.transmitted.listen([this](std::uint8_t byte) {
        output_.push_back(static_cast<char>(byte));
        if (serial_sink) serial_sink(byte);
    });
}

void ScriptRunner::detach() {
    serial_tap_.reset();
    board_ = nullptr;
}

ScriptRunner::~ScriptRunner() { detach(); }

void ScriptRunner::add_command(const std::string& name, Handler handler) {
    commands_.emplace_back(name, std::move(handler));
}

Board::Outcome ScriptRunner::run_board_until(Time until, const std::function<bool()>& done) {
    until = std::min(until, deadline_);
    if (board_stopped_) return Board::Outcome::Stopped;
    for (;;) {
        if (between_slices) between_slices();
        if (interrupted && interrupted()) interrupted_ = true;
        if (interrupted_ || cancelled_) return Board::Outcome::Stopped;
        if (done && done()) return Board::Outcome::Stopped;
        if (board_->now() >= until) return Board::Outcome::TimeReached;
        // Conditions are checked after every device event; a slice never outlasts 1 ms, so
        // conditions on state that changes without an event are seen promptly too. A plain wait
        // runs in longer slices: a signal still ends it within a fraction of a second.
        const Time slice = done ? kTicksPerMs : 100 * kTicksPerMs;
        Board::Outcome outcome = board_->run_until(std::min(until, later(board_->now(), slice)));
        if (outcome != Board::Outcome::TimeReached && outcome != Board::Outcome::Stopped) {
            board_stopped_ = true;
            stopped_by_ = outcome;
            return outcome;
        }
    }
}

ScriptStatus ScriptRunner::execute(const ScriptLine& line) {
    const std::string& c = line.command;
    const auto& a = line.args;
    if (c == "wait") {
        if (a.size() != 1) return ScriptStatus::usage("usage: wait DURATION (e.g. wait 1.5s)");
        auto d = parse_duration(a[0]);
        if (!d) return ScriptStatus::usage(duration_problem(a[0]));
        run_board_until(later(board_->now(), *d));
        return {};
    }
    if (c == "type") {
        if (a.size() != 1) return ScriptStatus::usage("usage: type \"TEXT\"");
        Uart& line = board_->uart0;
        if (line.line_queue() + a[0].size() > Uart::kLineQueueLimit)
            return ScriptStatus::usage(
                "the console has " + std::to_string(line.line_queue()) + " bytes still to take in, and takes at most " +
                std::to_string(Uart::kLineQueueLimit) + " ahead: run the board (wait, expect) before typing more");
        line.send_to_board(a[0]);
        return {};
    }
    if (c == "expect") {
        Time within = 10 * kTicksPerSecond;
        if (a.size() == 3 && a[1] == "within") {
            auto d = parse_duration(a[2]);
            if (!d) return ScriptStatus::usage(duration_problem(a[2]));
            within = *d;
        } else if (a.size() != 1) {
            return ScriptStatus::usage("usage: expect \"TEXT\" [within DURATION]");
        }
        const std::string& wanted = a[0];
        std::size_t found = std::string::npos;
        Time start = board_->now();
        run_board_until(later(start, within), [&] {
            found = output_.find(wanted, expect_from_);
            return found != std::string::npos;
        });
        if (found == std::string::npos) {
            if (cut_short()) return {};
            std::string came = output_.substr(expect_from_);
            return ScriptStatus::failed("expected \"" + wanted + "\" within " + format_duration(within) +
                                        "; the serial output since the previous match was:\n" +
                                        (came.empty() ? "(nothing)" : came));
        }
        expect_from_ = found + wanted.size();
        return {};
    }
    if (c == "expect-no-serial") {
        Time during = 2 * kTicksPerSecond;
        if (a.size() == 2 && a[0] == "for") {
            auto d = parse_duration(a[1]);
            if (!d) return ScriptStatus::usage(duration_problem(a[1]));
            during = *d;
        } else if (!a.empty()) {
            return ScriptStatus::usage("usage: expect-no-serial [for DURATION]");
        }
        const std::size_t from = output_.size();
        const Time start = board_->now();
        run_board_until(later(start, during), [&] { return output_.size() > from; });
        if (output_.size() == from || cut_short()) return {};
        const Time came = board_->now();
        // The rest of its line, so that the message shows what it was.
        run_board_until(later(came, 20 * kTicksPerMs), [&] { return output_.back() == '\n'; });
        return ScriptStatus::failed("expected nothing on the serial line for " + format_duration(during) +
                                    ", and after " + format_duration(came - start) + " came:\n" + output_.substr(from));
    }
    if (c == "exception") {
        static const std::pair<const char*, Exception> kinds[] = {{"undef", Exception::Undefined},
                                                                  {"swi", Exception::SoftwareInterrupt},
                                                                  {"pabort", Exception::PrefetchAbort},
                                                                  {"dabort", Exception::DataAbort},
                                                                  {"fiq", Exception::Fiq}};
        if (a.size() == 1)
            for (auto& [name, e] : kinds)
                if (a[0] == name) {
                    board_->cpu.raise(e);
                    return {};
                }
        return ScriptStatus::usage("usage: exception undef|swi|pabort|dabort|fiq");
    }
    if (c == "quit") {
        if (!a.empty()) return ScriptStatus::usage("usage: quit");
        quit_ = true;
        return {};
    }
    for (auto& [name, handler] : commands_)
        if (name == c) return handler(*this, line);
    return ScriptStatus::usage("unknown command '" + c + "'");
}

ScriptRunner::Result ScriptRunner::run_command(const ScriptLine& line, std::string& reading) {
    failure_.clear();
    reading.clear();
    cancelled_ = false;
    interrupted_ = interrupted && interrupted();
    if (interrupted_) return Result::Interrupted;
    ScriptStatus status = execute(line);
    if (interrupted_) return Result::Interrupted;  // whatever the command made of its cut-short run
    if (cancelled_) {
        cancelled_ = false;
        return Result::Cancelled;
    }
    if (status.kind != ScriptStatus::Ok) {
        failure_ = status.text;
        return status.kind == ScriptStatus::Usage ? Result::BadUsage : Result::Failed;
    }
    reading = std::move(status.text);
    if (board_stopped_) return Result::BoardStopped;
    if (quit_) return Result::Quit;
    return Result::Finished;
}

ScriptRunner::Result ScriptRunner::run(Time deadline) {
    set_deadline(deadline);
    for (const ScriptLine& line : lines_) {
        if (board_->now() >= deadline_) return Result::Finished;
        const std::string where = file_name_ + ":" + std::to_string(line.number) + ": " + line.command + ": ";
        std::string reading;
        Result result = run_command(line, reading);
        if (!failure_.empty()) failure_ = where + failure_;
        if (!reading.empty() && on_reading) on_reading(where + "\"" + reading + "\"");
        if (result != Result::Finished) return result;
    }
    return Result::Finished;
}

}  // namespace emu

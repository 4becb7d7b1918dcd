#include "front/instruments/input_recorder.hpp"

#include "front/debugger/debugger_access.hpp"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace emu {
namespace {

std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

}  // namespace

InputRecorder::InputRecorder(const std::string& file, const std::string& heading) : file_(file), out_(file) {
    if (!out_) throw std::runtime_error("--record " + file + ": cannot write this file");
    std::istringstream lines(heading);
    for (std::string l; std::getline(lines, l);) line("# " + l);
}

InputRecorder::~InputRecorder() {
    finish();
    detach();
}

void InputRecorder::attach(Board& board, bool with_clock) {
    detach();
    board_ = &board;
    written_at_ = board.now();
    // The clock as the board starts with it, to the carry of its seconds: the host's time, a
    // battery's or --rtc's, the replay starts the same.
    if (with_clock) line(clock_line());
    keypad_tap_ = board.keypad.input.listen([this](Keypad::Input in) {
        const std::string key(1, "0123456789ABCDEF"[in.key]);
        at_now();
        if (in.bounce) line("chatter " + key + " " + format_exact_time(in.bounce));
        else line((in.down ? "hold " : "release ") + key);
    });
    uart_tap_ = board.uart0.sent_to_board.listen([this](const std::string& bytes) {
        at_now();
        line("type " + quoted(bytes));
    });
    drop_tap_ = board.uart0.line_queue_dropped.listen([this] {
        at_now();
        line("drop-typed");
    });
    // The exceptions a script forces (those it can name).
    exception_tap_ = board.cpu.raised.listen([this](Exception e) {
        const char* name = e == Exception::Undefined           ? "undef"
                           : e == Exception::SoftwareInterrupt ? "swi"
                           : e == Exception::PrefetchAbort     ? "pabort"
                           : e == Exception::DataAbort         ? "dabort"
                           : e == Exception::Fiq               ? "fiq"
                                                               : nullptr;
        if (!name) return;
        at_now();
        line(std::string("exception ") + name);
    });
    clock_tap_ = board.rtc.set_from_outside.listen([this] {
        at_now();
        clock_setting_ = clock_line();
    });
    memory_tap_ =
        board.debugger_wrote_memory.listen([this](std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
            at_now();
            std::string hex;
            for (std::uint8_t b : bytes) {
                char two[3];
                std::snprintf(two, sizeof two, "%02X", b);
                hex += two;
            }
            line("poke " + hex32(address) + " " + hex);
        });
    register_tap_ = board.debugger_wrote_register.listen([this](unsigned n, std::uint32_t value) {
        at_now();
        line("set-register " + std::string(debugger_register_name(n)) + " " + hex32(value));
    });
}

void InputRecorder::detach() {
    if (!board_) return;
    write_clock_setting();
    for (Connection* tap :
         {&keypad_tap_, &uart_tap_, &drop_tap_, &exception_tap_, &clock_tap_, &memory_tap_, &register_tap_})
        tap->reset();
    board_ = nullptr;
}

void InputRecorder::reset() {
    at_now();
    line("reset");
}

std::string InputRecorder::clock_line() const {
    return "clock " + board_->rtc.date_time() + " " + format_exact_time(board_->rtc.next_carry());
}

void InputRecorder::write_clock_setting() {
    if (clock_setting_.empty()) return;
    out_ << clock_setting_ << '\n';
    clock_setting_.clear();
}

void InputRecorder::finish(bool board_stopped) {
    if (finished_ || !board_) return;
    finished_ = true;
    at_now();
    if (board_stopped) {
        line("# the board stopped here; the replay runs on until it stops the same way");
        line("wait 10s");
    }
    line("# the end of the recorded run");
    out_.flush();
    if (!out_)
        std::fprintf(stderr, "s3cev40-emu: --record %s: the recording could not be written whole\n", file_.c_str());
}

void InputRecorder::at_now() {
    if (!board_ || board_->now() == written_at_) return;
    write_clock_setting();  // at the moment it was made, before anything later
    written_at_ = board_->now();
    line("at " + format_exact_time(written_at_));
}

void InputRecorder::line(const std::string& text) {
    write_clock_setting();  // made at this moment, it goes before what follows it
    out_ << text << '\n';
    out_.flush();
}

std::string InputRecorder::quoted(const std::string& bytes) {
    std::string s = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c == '\n') s += "\\n";
        else if (c == '\r') s += "\\r";
        else if (c == '\t') s += "\\t";
        else if (c < 0x20 || c >= 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        } else s += static_cast<char>(c);
    }
    return s + "\"";
}

}  // namespace emu

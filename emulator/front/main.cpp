// s3cev40-emu: runs the kiosk's board image on the emulated S3CEV40.
#include "board/board.hpp"
#include "front/panel_png.hpp"
#include "front/audio_commands.hpp"
#include "front/audio_out.hpp"
#include "front/board_setup.hpp"
#include "front/display_commands.hpp"
#include "front/gdb_stub.hpp"
#include "front/keypad_commands.hpp"
#include "front/script.hpp"
#include "front/serial_endpoint.hpp"
#include "front/window.hpp"
#include "front/elf_file.hpp"
#include "front/memory_images.hpp"
#include "front/rtc_battery.hpp"
#include "front/run_stats.hpp"

#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace emu;

namespace {

constexpr const char* kUsage = R"(usage: s3cev40-emu [OPTIONS] [IMAGE.elf]

Runs the kiosk's board image on the emulated S3CEV40 board. IMAGE defaults to
build/image/kiosk.elf, with the memory images listed in build/image/manifest.txt.
The kiosk opens in a window (keypad on the keys 1234 QWER ASDF ZXCV; P pauses, F5 resets,
F12 saves a screenshot); without a display it runs headless.

  --headless            no window (the serial console is on the terminal)
  --for DURATION        end the run at this virtual time (e.g. 10, 1.5s, 250ms)
  --serial stdio|file:PATH|pty|tcp:PORT
                        where UART0 goes (default stdio); pty prints the path of a
                        pseudo-terminal for 'picocom -b 115200 PATH', tcp:PORT listens on
                        127.0.0.1:PORT for telnet or nc (one client at a time)
  --gdb PORT            wait for a debugger on 127.0.0.1:PORT before running
                        (gdb-multiarch build/image/kiosk.elf -ex 'target remote :PORT')
  --script FILE         run a script of board commands (see the README)
  --load FILE@ADDR      load a file into SDRAM before boot (repeatable)
  --manifest FILE       memory images to load (default: manifest.txt beside the image)
  --no-images           load no memory images from a manifest
  --cpi N               processor cycles per instruction (default 4: SDRAM, cache off)
  --no-alignment-check  do not report misaligned word and half-word accesses
  --no-idle-skip        run idle polling loops instruction by instruction (same results, slower)
  --realtime            pace virtual time to the wall clock (the window and an unscripted
                        run without --for are paced anyway)
  --stats FILE.json     write run statistics when the run ends
  --screenshot FILE.png write the panel's picture when the run ends (320x240, 8-bit grey)
  --rtc YYYY-MM-DDTHH:MM:SS
                        set the real-time clock before boot; the host clock is not read
                        and the clock is kept only in a file named with --rtc-state
  --rtc-state FILE|none where the real-time clock is kept between runs (default
                        $XDG_STATE_HOME/s3cev40-emu/rtc.json, or ~/.local/state/...)
  --audio-out FILE.wav  write what the codec outputs (16-bit stereo at the sampling rate)
  --help                this text

Exit status: 0 the run ended normally, 1 a script expectation failed, 2 bad usage or an
unreadable file, 3 the firmware stopped the board (bus error, watchdog reset).
)";

struct Options {
    std::string image;
    std::optional<Time> run_for;
    std::string serial = "stdio";
    std::string script;
    std::vector<std::string> loads;
    std::string manifest;
    bool no_images = false;
    unsigned cpi = 4;
    bool alignment_check = true;
    bool idle_skip = true;
    bool realtime = false;
    bool headless = false;
    std::optional<std::uint16_t> gdb_port;
    std::string stats;
    std::string screenshot;
    std::optional<RtcCounters> rtc;
    std::string rtc_state;
    std::string audio_out;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

fs::path executable_dir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

Options parse(int argc, char** argv) {
    Options o;
    auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc) throw UsageError(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") { std::fputs(kUsage, stdout); std::exit(0); }
        else if (a == "--headless") o.headless = true;
        else if (a == "--gdb") {
            std::string v = value(i);
            char* end = nullptr;
            unsigned long port = std::strtoul(v.c_str(), &end, 10);
            if (v.empty() || *end || port > 65535) throw UsageError("--gdb " + v + ": expected a TCP port number, e.g. --gdb 3333");
            o.gdb_port = static_cast<std::uint16_t>(port);
        }
        else if (a == "--for") {
            std::string v = value(i);
            auto d = parse_duration(v);
            if (!d) throw UsageError("--for " + v + ": not a duration (e.g. 10, 1.5s, 250ms)");
            o.run_for = *d;
        }
        else if (a == "--serial") o.serial = value(i);
        else if (a == "--script") o.script = value(i);
        else if (a == "--load") o.loads.push_back(value(i));
        else if (a == "--manifest") o.manifest = value(i);
        else if (a == "--no-images") o.no_images = true;
        else if (a == "--cpi") {
            std::string v = value(i);
            char* end = nullptr;
            unsigned long n = std::strtoul(v.c_str(), &end, 10);
            if (!*v.c_str() || *end || n < 1 || n > 100) throw UsageError("--cpi " + v + ": expected a whole number from 1 to 100");
            o.cpi = static_cast<unsigned>(n);
        }
        else if (a == "--no-alignment-check") o.alignment_check = false;
        else if (a == "--no-idle-skip") o.idle_skip = false;
        else if (a == "--realtime") o.realtime = true;
        else if (a == "--stats") o.stats = value(i);
        else if (a == "--screenshot") o.screenshot = value(i);
        else if (a == "--rtc") {
            std::string v = value(i);
            o.rtc = parse_rtc_date_time(v);
            if (!o.rtc)
                throw UsageError("--rtc " + v + ": expected a date and time YYYY-MM-DDTHH:MM:SS from 2000 to 2099 "
                                 "(e.g. 2013-01-01T09:30:00)");
        }
        else if (a == "--rtc-state") o.rtc_state = value(i);
        else if (a == "--audio-out") o.audio_out = value(i);
        else if (!a.empty() && a[0] == '-') throw UsageError("unknown option " + a);
        else if (o.image.empty()) o.image = a;
        else throw UsageError("more than one image given: " + o.image + " and " + a);
    }
    if (o.image.empty()) o.image = (executable_dir().parent_path() / "image" / "kiosk.elf").string();
    return o;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError(path + ": cannot read this file");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Ctrl-C or a kill ends an open-ended run at the next slice, so that the clock's battery is
// kept; a second Ctrl-C ends the process at once.
volatile std::sig_atomic_t stop_signal = 0;
void on_stop_signal(int) { stop_signal = 1; }

// Keeps virtual time from running ahead of the wall clock, for runs a person drives. A board
// that fell behind (the debugger held it, the host was busy) goes on from the present at the
// wall clock's pace instead of racing to catch up.
class Pacer {
public:
    explicit Pacer(Time start) { restart(start); }
    void restart(Time now) {
        virtual_start_ = now;
        wall_start_ = std::chrono::steady_clock::now();
    }
    void pace(Time now) {
        auto ahead = std::chrono::nanoseconds(static_cast<long long>(to_seconds(now - virtual_start_) * 1e9)) -
                     (std::chrono::steady_clock::now() - wall_start_);
        if (ahead > std::chrono::milliseconds(1)) std::this_thread::sleep_for(ahead);
        else if (ahead < -std::chrono::milliseconds(200)) restart(now);
    }

private:
    Time virtual_start_ = 0;
    std::chrono::steady_clock::time_point wall_start_;
};

BoardSetup board_setup(const Options& o) {
    BoardSetup setup{{}, read_elf(o.image), {}};
    setup.options.cpi = o.cpi;
    setup.options.alignment_check = o.alignment_check;
    setup.options.idle_skip = o.idle_skip;
    if (!o.no_images) {
        fs::path manifest = o.manifest.empty() ? fs::path(o.image).parent_path() / "manifest.txt" : fs::path(o.manifest);
        if (!o.manifest.empty() || fs::exists(manifest)) setup.media = read_manifest(manifest);
    }
    for (const std::string& spec : o.loads) setup.media.push_back(parse_load_option(spec));
    return setup;
}

std::string screenshot_name() {
    std::time_t t = std::time(nullptr);
    char name[64];
    std::strftime(name, sizeof name, "s3cev40-%Y%m%d-%H%M%S.png", std::localtime(&t));
    return name;
}

// One run of the emulator: the board (a reset replaces it), what it is connected to (serial
// endpoint, window, debugger, audio file, the clock's battery), the script, and the loop that
// a person drives.
class Run {
public:
    explicit Run(const Options& o) : o_(o), setup_(board_setup(o)) {}

    int execute() {
        board_ = load_board(setup_);
        if (auto battery = power_up_rtc(board_->rtc, o_.rtc, o_.rtc_state)) battery_.emplace(std::move(*battery));
        board_->boot();
        if (!o_.audio_out.empty()) audio_out_ = std::make_unique<AudioFileOut>(o_.audio_out, *board_);

        std::vector<ScriptLine> lines;
        if (!o_.script.empty()) lines = parse_script(read_file(o_.script), o_.script);
        scripted_ = !o_.script.empty();
        if (!o_.headless) {
            std::string why_not;
            window_ = Window::open(why_not);
            if (!window_) std::fprintf(stderr, "s3cev40-emu: %s: running headless, the serial console on the terminal\n", why_not.c_str());
        }
        serial_ = open_serial(o_.serial, !scripted_);
        if (!serial_->address().empty()) {
            std::string hint = o_.serial == "pty" ? "picocom -b 115200 --omap crlf --imap lfcrlf " + serial_->address()
                                                  : "nc " + serial_->address().substr(0, serial_->address().find(':')) + " " +
                                                        serial_->address().substr(serial_->address().find(':') + 1);
            std::fprintf(stderr, "s3cev40-emu: serial console on %s (%s)\n", serial_->address().c_str(), hint.c_str());
            std::fflush(stderr);
        }
        connect(std::move(lines));
        if (window_) window_->attach(*board_);

        int status = 0;
        try {
            if (o_.gdb_port) {
                gdb_ = std::make_unique<GdbStub>(*board_, *o_.gdb_port);
                gdb_->wait_for_debugger();
            }
            status = drive();
        } catch (const GdbStub::Killed&) {
            std::fprintf(stderr, "s3cev40-emu: the debugger ended the run\n");
        }
        if (gdb_) gdb_->run_ended(status);
        finish();
        return status;
    }

private:
    // A script runner for the current board: it taps UART0 and holds the device commands.
    void connect(std::vector<ScriptLine> lines) {
        runner_ = std::make_unique<ScriptRunner>(*board_, o_.script.empty() ? "(no script)" : o_.script, std::move(lines));
        ScriptRunner& runner = *runner_;
        runner.serial_sink = [this](std::uint8_t byte) { serial_->write(byte); };
        // Script commands of the board's devices.
        add_keypad_commands(runner);
        add_audio_commands(runner);
        add_display_commands(runner);
    }

    void reset() {
        host_tick_.reset();
        std::unique_ptr<Board> fresh = reset_board(*board_, setup_);
        if (battery_) battery_.emplace(fresh->rtc, battery_->file(), !o_.rtc.has_value());
        // The sound file holds the run up to the reset.
        if (audio_out_) {
            audio_out_->close();
            audio_out_.reset();
        }
        if (gdb_) gdb_->attach(*fresh);
        runner_.reset();
        board_ = std::move(fresh);
        connect({});
        if (window_) window_->attach(*board_);
    }

    // A script's run that a person joins (a pty or tcp console, --realtime) still needs the
    // terminal's bytes and the wall clock's pace while the script runs the board: a host event
    // every few milliseconds of virtual time serves them. Other scripted runs do without it,
    // so that they stay the same run instruction for instruction.
    void serve_host_during_script() {
        host_tick_ = std::make_unique<Event>(board_->scheduler);
        script_pacer_.restart(board_->now());
        schedule_host_tick();
    }
    void schedule_host_tick() {
        host_tick_->after(5 * kTicksPerMs, [this] {
            std::string typed = serial_->take_input();
            if (!typed.empty()) board_->uart0.send_to_board(typed);
            if (o_.realtime) script_pacer_.pace(board_->now());
            schedule_host_tick();
        });
    }

    int drive() {
        Time deadline = o_.run_for ? *o_.run_for : kNever;
        if (scripted_) {
            if (o_.realtime || serial_->interactive()) serve_host_during_script();
            ScriptRunner::Result result = runner_->run(deadline);
            host_tick_.reset();
            switch (result) {
                case ScriptRunner::Result::Failed:
                    std::fprintf(stderr, "s3cev40-emu: %s\n", runner_->failure().c_str());
                    return 1;
                case ScriptRunner::Result::BadUsage:
                    std::fprintf(stderr, "s3cev40-emu: %s\n", runner_->failure().c_str());
                    return 2;
                case ScriptRunner::Result::BoardStopped: return 3;
                case ScriptRunner::Result::Quit: return 0;
                case ScriptRunner::Result::Finished:
                    if (!o_.run_for) return 0;
                    break;
            }
        }
        if (board_->now() >= deadline) return 0;

        // Runs a person drives keep the wall clock's pace, so the on-screen clock, the
        // debounce and the speech go at their real speed; scripted and --for runs go flat out.
        bool paced = o_.realtime || window_ || (!scripted_ && !o_.run_for);
        Pacer pacer(board_->now());
        struct sigaction stop {};
        stop.sa_handler = on_stop_signal;
        stop.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &stop, nullptr);
        sigaction(SIGTERM, &stop, nullptr);
        bool paused = false;
        std::string stopped;  // why the board stopped, while the window still shows it
        int status = 0;
        for (;;) {
            std::string typed = serial_->take_input();
            if (!typed.empty()) board_->uart0.send_to_board(typed);
            if (gdb_) gdb_->poll();
            if (window_) {
                for (Window::Action action : window_->handle_events(*board_)) {
                    switch (action) {
                        case Window::Action::Quit: return status;
                        case Window::Action::TogglePause:
                            paused = !paused;
                            pacer.restart(board_->now());
                            break;
                        case Window::Action::Reset:
                            reset();
                            stopped.clear();
                            status = 0;
                            deadline = o_.run_for ? board_->now() + *o_.run_for : kNever;
                            pacer.restart(board_->now());
                            break;
                        case Window::Action::Screenshot: save_screenshot(); break;
                    }
                }
            }
            if (!paused && stopped.empty()) {
                Time slice = std::min(deadline, board_->now() + 10 * kTicksPerMs);
                Board::Outcome outcome = board_->run_until(slice);
                if (outcome == Board::Outcome::BusError || outcome == Board::Outcome::Halted ||
                    outcome == Board::Outcome::Stopped) {
                    if (outcome == Board::Outcome::Halted) board_->diagnostics.warn("main returned: the board has nothing to run");
                    status = 3;
                    stopped = outcome == Board::Outcome::BusError ? "BUS ERROR" : outcome == Board::Outcome::Halted ? "MAIN RETURNED" : "WATCHDOG RESET";
                    if (!window_) return status;  // the window keeps showing the board as it stopped
                }
            }
            if (window_) {
                window_->play_audio(*board_);
                window_->present(*board_, status_line(paused, stopped));
            }
            if (board_->now() >= deadline || stop_signal) return status;
            if (paused || !stopped.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else if (paced) pacer.pace(board_->now());
        }
    }

    std::string status_line(bool paused, const std::string& stopped) const {
        char text[80];
        if (!stopped.empty()) std::snprintf(text, sizeof text, "STOPPED: %s - F5 RESETS", stopped.c_str());
        else std::snprintf(text, sizeof text, "%s %.1f S", paused ? "PAUSED" : "RUNNING", to_seconds(board_->now()));
        return text;
    }

    void save_screenshot() {
        std::string file = screenshot_name();
        try {
            write_png(file, window_->screenshot());
            std::fprintf(stderr, "s3cev40-emu: screenshot saved as %s\n", file.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "s3cev40-emu: %s\n", e.what());
        }
    }

    void finish() {
        if (audio_out_) audio_out_->close();
        if (!o_.stats.empty()) {
            std::ofstream out(o_.stats);
            if (!out) throw UsageError(o_.stats + ": cannot write the statistics file");
            out << board_stats(*board_).dump(2) << '\n';
        }
        if (!o_.screenshot.empty()) save_png(board_->lcd.picture(), o_.screenshot);
        if (battery_) {
            try {
                battery_->save();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "s3cev40-emu: %s\n", e.what());
            }
        }
    }

    const Options& o_;
    BoardSetup setup_;
    std::unique_ptr<Board> board_;
    std::optional<RtcBattery> battery_;
    std::unique_ptr<AudioFileOut> audio_out_;
    std::unique_ptr<SerialEndpoint> serial_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<ScriptRunner> runner_;
    std::unique_ptr<GdbStub> gdb_;
    std::unique_ptr<Event> host_tick_;
    Pacer script_pacer_{0};
    bool scripted_ = false;
};

int run(const Options& o) { return Run(o).execute(); }

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "s3cev40-emu: %s (see s3cev40-emu --help)\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "s3cev40-emu: %s\n", e.what());
        return 2;
    }
}

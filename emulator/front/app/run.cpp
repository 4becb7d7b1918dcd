#include "front/app/run.hpp"

#include "board/board.hpp"
#include "front/app/board_setup.hpp"
#include "front/app/output_paths.hpp"
#include "front/app/terminal_text.hpp"
#include "front/control/audio_commands.hpp"
#include "front/control/control_session.hpp"
#include "front/control/display_commands.hpp"
#include "front/control/keypad_commands.hpp"
#include "front/control/replay_commands.hpp"
#include "front/control/script.hpp"
#include "front/control/speech_commands.hpp"
#include "front/debugger/gdb_stub.hpp"
#include "front/files/audio_out.hpp"
#include "front/files/debug_lines.hpp"
#include "front/files/elf_file.hpp"
#include "front/files/flash_file.hpp"
#include "front/files/input_file.hpp"
#include "front/files/panel_png.hpp"
#include "front/files/snapshot_file.hpp"
#include "front/host/rtc_battery.hpp"
#include "front/host/serial_endpoint.hpp"
#include "front/host/window.hpp"
#include "front/instruments/coverage.hpp"
#include "front/instruments/input_recorder.hpp"
#include "front/instruments/profile.hpp"
#include "front/instruments/run_stats.hpp"
#include "front/instruments/sound_gaps.hpp"
#include "front/instruments/trace.hpp"
#include "front/instruments/unit_recorder.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace emu {
namespace {

constexpr std::size_t kLargestScript = 8u << 20;

// Ctrl-C, a kill or the terminal hanging up ends the run at the next slice like its normal end
// (the clock kept, every output written); the process then exits with 128 + the signal's
// number, as a shell reports a process the signal ended. A second one ends the process at
// once. A signal the run was started ignoring (nohup, a background job of a shell without job
// control) stays ignored.
volatile std::sig_atomic_t stop_signal = 0;
void on_stop_signal(int signal) { stop_signal = signal; }

void catch_stop_signals() {
    // A reader that went away (a pipe on stdout, a client's socket) is a failed write, never
    // the end of the run: the clock is still kept.
    std::signal(SIGPIPE, SIG_IGN);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        if (now.sa_handler == SIG_IGN) continue;
        struct sigaction stop {};
        stop.sa_handler = on_stop_signal;
        stop.sa_flags = SA_RESETHAND;
        sigemptyset(&stop.sa_mask);
        sigaction(signal, &stop, nullptr);
    }
}
bool stop_requested() { return stop_signal != 0; }

// Keeps virtual time from running ahead of the wall clock, for runs a person drives. A board
// that fell behind (the debugger held it, the host was busy) goes on from the present at the
// wall clock's pace instead of racing to catch up, and one whose time jumped (the debugger took
// it back into its past, or loaded a snapshot) goes on from where it is now. A slice is a few
// milliseconds, so a wait is never longer than one: the run loop looks for signals and the
// debugger's Ctrl-C between two.
class Pacer {
public:
    explicit Pacer(Time start) { restart(start); }
    void restart(Time now) {
        virtual_start_ = now;
        wall_start_ = std::chrono::steady_clock::now();
    }
    void pace(Time now) {
        if (now < virtual_start_) return restart(now);
        auto ahead = std::chrono::nanoseconds(static_cast<long long>(to_seconds(now - virtual_start_) * 1e9)) -
                     (std::chrono::steady_clock::now() - wall_start_);
        if (ahead > kLongestWait) restart(now);
        else if (ahead > std::chrono::milliseconds(1)) std::this_thread::sleep_for(ahead);
        else if (ahead < -std::chrono::milliseconds(200)) restart(now);
    }

private:
    static constexpr auto kLongestWait = std::chrono::milliseconds(50);
    Time virtual_start_ = 0;
    std::chrono::steady_clock::time_point wall_start_;
};

BoardSetup board_setup(const Options& o) {
    BoardSetup setup;
    setup.image_file = o.image;
    setup.options.cpi = o.cpi;
    setup.options.alignment_check = o.alignment_check;
    setup.options.idle_skip = o.idle_skip;
    if (!o.flash.empty()) {
        setup.options.start = Start::Reset;
        setup.flash = read_flash_image(o.flash);
        // The names in reports come from the image the flash was made from, where it is there.
        if (o.image_given || fs::exists(o.image)) {
            setup.image = read_elf(o.image);
            if (std::string why = kiosk_mismatch(setup.flash, *setup.image); !why.empty())
                throw UsageError(o.flash + " does not hold the kiosk image " + o.image + " (" + why +
                                 "): make builds both from the same image; or name the image the flash was made from");
            // and the boot program's from its own image, where the one beside it is the one
            // at the start of this flash.
            try {
                add_boot_program_names(*setup.image, setup.flash, fs::path(o.flash).parent_path() / "boot.elf");
            } catch (const std::runtime_error& e) {  // only names are lost: the run goes on
                std::fprintf(stderr, "s3cev40-emu: the boot program's names are left out: %s\n",
                             error_message(e).c_str());
            }
        }
        return setup;
    }
    setup.image = read_elf(o.image);
    if (!o.no_images) {
        fs::path manifest =
            o.manifest.empty() ? fs::path(o.image).parent_path() / "manifest.txt" : fs::path(o.manifest);
        if (!o.manifest.empty() || fs::exists(manifest)) setup.media = read_manifest(manifest);
    }
    for (const std::string& load : o.loads) setup.media.push_back(parse_load_option(load));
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
        catch_stop_signals();
        std::vector<ScriptLine> lines;
        if (!o_.script.empty())
            lines = parse_script(
                read_input_text(o_.script, "the script", kLargestScript, "a script is a text of commands"), o_.script);
        scripted_ = !o_.script.empty();
        check_output_paths(lines);
        // What the board connects to comes first: a console that cannot be had is reported
        // before the board starts.
        if (!o_.control.empty()) open_control();
        // A run a script or a client drives goes flat out, headless, unless --window asks to
        // watch it; one a person drives opens the window where there is a display.
        const bool driven = scripted_ || control_;
        if (o_.window || (!o_.headless && !driven)) {
            std::string why_not;
            window_ = Window::open(why_not);
            if (!window_)
                std::fprintf(stderr, "s3cev40-emu: %s: running headless, the serial console on the terminal\n",
                             why_not.c_str());
        } else if (!o_.headless && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))) {
            std::fprintf(stderr,
                         "s3cev40-emu: the %s runs headless, as fast as it can; add --window to watch it in the "
                         "window at the wall clock's pace\n",
                         scripted_ ? "script" : "control socket's session");
        }
        serial_ = open_serial(o_.serial, !scripted_ && !control_, o_.serial_charset);
        if (!serial_->address().empty()) {
            const std::string& address = serial_->address();
            const std::string host_port =
                address.substr(0, address.find(':')) + " " + address.substr(address.find(':') + 1);
            std::string hint = o_.serial == "pty" ? "picocom -b 115200 --omap crlf --imap lfcrlf " + address
                                                  : "telnet " + host_port + ", or nc " + host_port;
            std::fprintf(stderr, "s3cev40-emu: serial console on %s (%s)\n", serial_->address().c_str(), hint.c_str());
            std::fflush(stderr);
        }
        board_ = load_board(setup_);
        image_ = identify_loaded_image(
            *board_, o_.flash.empty() ? o_.image + " started directly" : o_.flash + " booted from reset");
        open_observers();
        if (o_.load_state.empty()) {
            if (auto battery = power_up_rtc(board_->rtc, o_.rtc, o_.rtc_state)) battery_.emplace(std::move(*battery));
        } else if (!o_.rtc_state.empty() && o_.rtc_state != "none") {
            // Told where: the run's clock, the snapshot's, is kept there when the run ends.
            battery_.emplace(board_->rtc, o_.rtc_state, false);
            battery_->hold_for_the_run();
        }
        board_->boot();
        if (!o_.load_state.empty()) {
            load_snapshot(*board_, image_, o_.load_state);
            started_at_ = board_->now();
            went_on_from_snapshot();
        }
        if (!o_.record.empty()) {
            recorder_ = std::make_unique<InputRecorder>(o_.record, recording_heading());
            recorder_->attach(*board_, o_.load_state.empty());
        }
        if (!o_.audio_out.empty()) audio_out_ = std::make_unique<AudioFileOut>(o_.audio_out, *board_);
        // The bank's loads are watched only where the units played are asked for.
        const bool speech_expected =
            std::any_of(lines.begin(), lines.end(), [](const ScriptLine& l) { return l.command == "expect-spoken"; });
        if (!o_.units_out.empty() || !o_.stats.empty() || control_ || speech_expected) {
            units_ = std::make_unique<UnitRecorder>();
            units_->attach(*board_);
            if (!o_.stats.empty()) {
                sound_gaps_ = std::make_unique<SoundGaps>();
                sound_gaps_->attach(*board_, *units_);
            }
        }
        if (control_) {
            events_ = std::make_unique<BoardEvents>();
            events_->attach(*board_, units_.get());
        }
        connect(std::move(lines));
        if (window_) window_->attach(*board_);

        int status = 0;
        try {
            if (o_.gdb_port) {
                gdb_ = std::make_unique<GdbStub>(*board_, *o_.gdb_port);
                gdb_->interrupted = stop_requested;
                // Only the run that drives the board in slices can replace it between two.
                gdb_->can_reset = !scripted_ && !control_;
                gdb_->save_state = [this](const std::string& file) { save_snapshot(*board_, image_, file); };
                gdb_->load_state = [this](const std::string& file) {
                    if (recorder_)
                        throw std::runtime_error(
                            "a recording (--record) holds inputs, not a jump to a snapshot: record "
                            "the run from the snapshot with --load-state instead");
                    instructions_before_ += board_->cpu.instructions() - instructions_at_start_;
                    instructions_at_start_ =
                        board_->cpu.instructions();  // a refused snapshot leaves the board as it was
                    replace_board([&] { load_snapshot(*board_, image_, file); }, true);
                    went_on_from_snapshot();
                };
                gdb_->wait_for_debugger();
            }
            if (!stop_requested()) status = drive();
        } catch (const GdbStub::Killed&) {
            std::fprintf(stderr, "s3cev40-emu: the debugger ended the run\n");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "s3cev40-emu: %s\n", error_message(e).c_str());
            status = 2;
        }
        if (stop_requested()) status = 128 + stop_signal;
        if (gdb_) gdb_->run_ended(status);
        if (!finish(status) && status == 0) status = 2;
        return status;
    }

private:
    // Every file the run is to write, before the board starts. The clock's default state file
    // is left out: its folder is made when the clock is first kept.
    void check_output_paths(const std::vector<ScriptLine>& lines) const {
        std::vector<std::pair<std::string, std::string>> outputs = {
            {"--stats", o_.stats},         {"--screenshot", o_.screenshot}, {"--audio-out", o_.audio_out},
            {"--units-out", o_.units_out}, {"--record", o_.record},         {"--trace", o_.trace},
            {"--profile", o_.profile},     {"--coverage", o_.coverage}};
        if (!o_.coverage.empty()) outputs.push_back({"--coverage", o_.coverage + ".registers"});
        if (o_.rtc_state != "none") outputs.push_back({"--rtc-state", o_.rtc_state});
        for (const std::string& file : screenshot_files(lines)) outputs.push_back({o_.script + ": screenshot", file});
        for (const ScriptLine& line : lines)
            if (line.command == "save-state" && line.args.size() == 1)
                outputs.push_back({o_.script + ": save-state", line.args[0]});
        for (const auto& [what, file] : outputs)
            if (!file.empty())
                if (auto problem = output_path_problem(file)) throw UsageError(what + " " + file + ": " + *problem);
    }

    // The board goes on from a snapshot (--load-state, or a script's load-state): the run's own
    // count goes on from the snapshot's, and the clock is the snapshot's.
    void went_on_from_snapshot() {
        instructions_at_start_ = board_->cpu.instructions();
        // The desk's kept clock is no longer the run's: it is left alone.
        if (battery_ && (o_.rtc_state.empty() || o_.rtc_state == "none")) battery_.reset();
        say_which_clock_runs();
    }

    // A run from a snapshot runs the snapshot's clock: the desk's kept clock is not its clock, and
    // is left alone unless --rtc-state names where to keep this one.
    void say_which_clock_runs() const {
        std::string kept;
        if (battery_) kept = "it is kept in " + o_.rtc_state + " when the run ends";
        else if (o_.rtc_state == "none") kept = "no clock is kept";
        else
            kept = "the kept clock" +
                   (default_rtc_state_file().empty() ? std::string() : " (" + default_rtc_state_file().string() + ")") +
                   " is left alone (--rtc-state FILE keeps this one)";
        std::fprintf(stderr, "s3cev40-emu: the clock runs on from the snapshot, at %s%s; %s\n",
                     board_->rtc.date_time().c_str(), o_.rtc ? " (--rtc is not used)" : "",
                     terminal_text(kept).c_str());
    }

    // The recording's first lines: how to replay it.
    std::string recording_heading() const {
        std::string replay = "s3cev40-emu --headless --rtc-state none";
        if (!o_.manifest.empty()) replay += " --manifest " + o_.manifest;
        if (o_.no_images) replay += " --no-images";
        for (const std::string& load : o_.loads) replay += " --load " + load;
        if (o_.cpi != 4) replay += " --cpi " + std::to_string(o_.cpi);
        if (!o_.load_state.empty()) replay += " --load-state " + o_.load_state;
        replay += o_.flash.empty() ? " --direct" : " --flash " + o_.flash;
        return "The inputs of a run of " + o_.image +
               ", each at its virtual time, recorded with --record.\n"
               "Replayed with the same image and memory images, it is the same run:\n  " +
               replay + " --script " + o_.record + " " + o_.image;
    }

    // The trace, the profile and the coverage, each only where asked for: without them the
    // processor and the bus have no observer at all.
    void open_observers() {
        if (!o_.trace.empty()) {
            if (std::string unknown = Trace::unknown_blocks(*board_, o_.trace_devices); !unknown.empty())
                throw UsageError("--trace-devices: no block " + unknown);
            trace_ = std::make_unique<Trace>(o_.trace, o_.trace_devices);
            observers_.add(trace_.get());
        }
        if ((!o_.profile.empty() || !o_.coverage.empty()) && !setup_.image)
            throw UsageError(std::string(o_.profile.empty() ? "--coverage" : "--profile") +
                             " maps the run to the firmware's functions and lines: it needs the image " + o_.image +
                             " beside the flash image, or give it as IMAGE");
        if (!o_.profile.empty() || !o_.coverage.empty()) debug_lines_ = DebugLines::read(o_.image);
        if (!o_.profile.empty()) {
            profile_ = std::make_unique<Profile>(*setup_.image, debug_lines_, o_.image);
            observers_.add(profile_.get());
        }
        if (!o_.coverage.empty()) {
            coverage_ = std::make_unique<CoverageRecorder>(debug_lines_);
            observers_.add(coverage_.get());
        }
        attach_observers();
    }
    void attach_observers() {
        if (observers_.empty()) return;
        if (trace_) trace_->attach(*board_);
        if (profile_) profile_->attach(*board_);
        if (coverage_) coverage_->attach(*board_);
        board_->observe(&observers_);
    }
    void detach_observers() {
        if (trace_) trace_->detach();
        if (profile_) profile_->detach();
        if (coverage_) coverage_->detach();
    }

    // The script runner: it taps UART0 and holds the device commands.
    void connect(std::vector<ScriptLine> lines) {
        runner_ =
            std::make_unique<ScriptRunner>(*board_, o_.script.empty() ? "(no script)" : o_.script, std::move(lines));
        ScriptRunner& runner = *runner_;
        runner.serial_sink = [this](std::uint8_t byte) { serial_->write(byte); };
        runner.interrupted = [this] { return run_ending(); };
        runner.on_reading = [](const std::string& reading) {
            std::fprintf(stderr, "s3cev40-emu: %s\n", terminal_text(reading).c_str());
        };
        // Script commands of the board's devices.
        add_keypad_commands(runner);
        add_audio_commands(runner);
        add_display_commands(runner);
        add_replay_commands(runner);
        if (units_) add_speech_commands(runner, *units_);
        runner.add_command("save-state", [this](ScriptRunner& r, const ScriptLine& line) {
            if (line.args.size() != 1) return ScriptStatus::usage("usage: save-state FILE");
            try {
                save_snapshot(r.board(), image_, line.args[0]);
            } catch (const std::runtime_error& e) { return ScriptStatus::failed(e.what()); }
            return ScriptStatus{};
        });
        runner.add_command("load-state", [this](ScriptRunner&, const ScriptLine& line) {
            if (line.args.size() != 1) return ScriptStatus::usage("usage: load-state FILE");
            if (recorder_)
                return ScriptStatus::usage(
                    "a recording (--record) holds inputs, not a jump to a snapshot: record the run "
                    "from the snapshot with --load-state instead");
            try {
                instructions_before_ += board_->cpu.instructions() - instructions_at_start_;
                instructions_at_start_ = board_->cpu.instructions();  // a refused snapshot leaves the board as it was
                replace_board([&] { load_snapshot(*board_, image_, line.args[0]); });
            } catch (const std::runtime_error& e) { return ScriptStatus::failed(e.what()); }
            went_on_from_snapshot();
            return ScriptStatus{};
        });
        runner.add_command("trace", [this](ScriptRunner&, const ScriptLine& line) {
            if (line.args.size() != 1 || (line.args[0] != "on" && line.args[0] != "off"))
                return ScriptStatus::usage("usage: trace on|off");
            if (!trace_)
                return ScriptStatus::usage("there is no trace to turn " + line.args[0] +
                                           ": start the run with --trace FILE");
            trace_->set_on(line.args[0] == "on");
            return ScriptStatus{};
        });
        runner.add_command("reset", [this](ScriptRunner&, const ScriptLine& line) {
            if (!line.args.empty()) return ScriptStatus::usage("usage: reset");
            reset();
            return ScriptStatus{};
        });
    }

    // The reset button (F5, or a script's reset): a power cycle that keeps the clock.
    void reset() {
        instructions_before_ += board_->cpu.instructions() - instructions_at_start_;
        instructions_at_start_ = 0;
        if (recorder_) recorder_->reset();
        replace_board([&] { reset_board(board_, setup_); });
        if (events_) events_->add("RESET");
    }

    // Everything that holds the board lets it go while `change` replaces it or its state (a
    // reset, a snapshot loaded), and takes it up again after, even if the change failed. The
    // debugger keeps hold of a board whose state it loads itself (it is serving the processor).
    void replace_board(const std::function<void()>& change, bool by_debugger = false) {
        const bool serving_host = host_tick_ != nullptr;
        host_tick_.reset();
        if (window_) window_->detach();
        if (audio_out_) audio_out_->detach();
        if (events_) events_->detach();
        if (sound_gaps_) sound_gaps_->detach();
        if (units_) units_->detach();
        if (gdb_ && !by_debugger) gdb_->detach();
        if (recorder_) recorder_->detach();
        runner_->detach();
        detach_observers();
        const auto take_up = [&] {
            if (recorder_) recorder_->attach(*board_);
            attach_observers();
            if (battery_) battery_->attach(board_->rtc);
            if (audio_out_) audio_out_->attach(*board_);
            if (units_) units_->attach(*board_);
            if (sound_gaps_) sound_gaps_->attach(*board_, *units_);
            if (events_) events_->attach(*board_, units_.get());
            if (gdb_ && !by_debugger) gdb_->attach(*board_);
            runner_->attach(*board_);
            if (window_) window_->attach(*board_);
            if (serving_host) serve_host_during_script();
        };
        try {
            change();
        } catch (...) {
            take_up();
            throw;
        }
        take_up();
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
            feed_serial();
            if (window_) watch_in_window();
            if (o_.realtime || window_) script_pacer_.pace(board_->now());
            schedule_host_tick();
        });
    }

    // --window: the window shows what a script or a client does, its keys reach the board, and
    // closing it ends the run as Ctrl-C would.
    void watch_in_window() {
        for (Window::Action action : window_->handle_events(*board_)) {
            if (action == Window::Action::Quit) window_closed_ = true;
            if (action == Window::Action::Screenshot) save_screenshot();
        }
        window_->play_audio(*board_);
        window_->present(*board_, status_line(false, {}));
    }
    bool run_ending() const { return stop_requested() || window_closed_; }

    // What the terminal typed goes to the board's line no faster than the line carries it: a
    // third of a second of it waits in the line queue, the rest in the terminal's own pipe or
    // socket buffer, which then holds the sender back.
    //
    // A new client starts on a clean line: what the earlier one sent is dropped, and if the
    // kiosk holds the start of a line it typed, a line end finishes it, so that the new
    // client's first line is read alone (the kiosk answers the fragment as the line it is,
    // which is what a line end typed by the one who left would have done; left there, it would
    // become the start of the new line). The receiver may still hold a full FIFO of the earlier
    // client's bytes while the program is busy writing: a byte arriving then would overrun it
    // and be lost. So the line end, and then the new client's bytes, wait until the program
    // has read what the receiver holds, for at most a virtual second: a program that does not
    // read the line at all loses them as the chip would.
    void feed_serial() {
        static constexpr std::size_t kTypedAhead = 4096;
        Uart& line = board_->uart0;
        if (serial_->line_changed_hands()) {
            line.drop_line_queue();
            line_end_owed_ = !line.at_line_start();
            settle_until_ = later(board_->now(), kTicksPerSecond);
        }
        const bool settling = board_->now() < settle_until_;
        if (settling && (line.line_queue() > 0 || line.received_unread() > 0)) return;
        if (line_end_owed_) {
            line.send_to_board("\n");
            line_end_owed_ = false;
            if (settling) return;
        }
        settle_until_ = 0;
        if (line.line_queue() >= kTypedAhead) return;
        const std::string typed = serial_->take_input(kTypedAhead - line.line_queue());
        if (!typed.empty()) line.send_to_board(typed);
    }

    // The control socket: a console that cannot be had is reported before the board starts.
    void open_control() {
        const bool unix_socket = o_.control.rfind("unix:", 0) == 0;
        const std::string what = "--control " + o_.control;
        ListeningSocket listener =
            unix_socket ? ListeningSocket::unix_path(o_.control.substr(5), what)
                        : ListeningSocket::loopback(static_cast<std::uint16_t>(std::stoul(o_.control)), what);
        control_ = std::make_unique<ControlChannel>(
            std::move(listener),
            qmp_line(qmp_error("Busy", "another client holds the control socket: try again when it has left",
                               std::nullopt)));
        std::fprintf(stderr, "s3cev40-emu: control socket on %s%s\n", unix_socket ? "unix:" : "",
                     control_->address().c_str());
        std::fflush(stderr);
    }

    int serve_control_socket(Time deadline) {
        runner_->set_deadline(deadline);
        if (o_.realtime || window_ || serial_->interactive()) serve_host_during_script();
        ControlSession session(*control_, *runner_, units_.get(), *events_, [this] { return stats(); });
        // Between commands the window still answers (asked every 100 ms while the socket is idle).
        session.serve([this] {
            if (window_) watch_in_window();
            return run_ending();
        });
        host_tick_.reset();
        return 0;
    }

    int drive() {
        Time deadline = o_.run_for ? *o_.run_for : kEndOfTime;
        if (control_) return serve_control_socket(deadline);
        if (scripted_) {
            if (o_.realtime || window_ || serial_->interactive()) serve_host_during_script();
            ScriptRunner::Result result = runner_->run(deadline);
            host_tick_.reset();
            say_if_time_ran_out();
            switch (result) {
                case ScriptRunner::Result::Failed:
                    std::fprintf(stderr, "s3cev40-emu: %s\n", terminal_text(runner_->failure()).c_str());
                    return 1;
                case ScriptRunner::Result::BadUsage:
                    std::fprintf(stderr, "s3cev40-emu: %s\n", terminal_text(runner_->failure()).c_str());
                    return 2;
                case ScriptRunner::Result::BoardStopped: return 3;
                case ScriptRunner::Result::Quit:
                case ScriptRunner::Result::Interrupted:
                case ScriptRunner::Result::Cancelled: return 0;  // a script has no client to cancel it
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
        bool paused = false;
        std::string stopped;  // why the board stopped, while the window still shows it
        int status = 0;
        for (;;) {
            feed_serial();
            auto restart = [&] {
                reset();
                stopped.clear();
                status = 0;
                deadline = o_.run_for ? later(board_->now(), *o_.run_for) : kEndOfTime;
                pacer.restart(board_->now());
            };
            if (gdb_) gdb_->poll();
            if (gdb_ && gdb_->reset_requested()) {
                restart();
                gdb_->reset_done();
            }
            if (window_) {
                for (Window::Action action : window_->handle_events(*board_)) {
                    switch (action) {
                        case Window::Action::Quit: return status;
                        case Window::Action::TogglePause:
                            paused = !paused;
                            pacer.restart(board_->now());
                            break;
                        case Window::Action::Reset: restart(); break;
                        case Window::Action::Screenshot: save_screenshot(); break;
                    }
                }
            }
            if (!paused && stopped.empty()) {
                Time slice = std::min(deadline, later(board_->now(), 10 * kTicksPerMs));
                Board::Outcome outcome = board_->run_until(slice);
                if (gdb_ && gdb_->reset_requested()) continue;  // the debugger stopped the board to reset it
                if (outcome == Board::Outcome::BusError || outcome == Board::Outcome::Halted ||
                    outcome == Board::Outcome::Stopped || outcome == Board::Outcome::BootStopped) {
                    if (outcome == Board::Outcome::Halted)
                        board_->diagnostics.warn("main returned: the board has nothing to run");
                    status = 3;
                    stopped = outcome == Board::Outcome::BusError      ? "BUS ERROR"
                              : outcome == Board::Outcome::Halted      ? "MAIN RETURNED"
                              : outcome == Board::Outcome::BootStopped ? "NO HANDLER"
                                                                       : "WATCHDOG RESET";
                    if (!window_) return status;  // the window keeps showing the board as it stopped
                }
            }
            if (window_) {
                window_->play_audio(*board_);
                window_->present(*board_, status_line(paused, stopped));
            }
            if (board_->now() >= deadline || stop_requested()) {
                say_if_time_ran_out();
                return status;
            }
            if (paused || !stopped.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else if (paced) pacer.pace(board_->now());
        }
    }

    // Virtual time counts 64 THz ticks in 64 bits: a run ends, like any other, at its end.
    void say_if_time_ran_out() const {
        if (board_->now() >= kEndOfTime)
            std::fprintf(stderr,
                         "s3cev40-emu: the board's virtual time reached its end, after %llu hours: the run "
                         "ends there\n",
                         static_cast<unsigned long long>(kEndOfTime / kTicksPerSecond / 3600));
    }

    std::string status_line(bool paused, const std::string& stopped) const {
        char text[80];
        if (!stopped.empty()) std::snprintf(text, sizeof text, "STOPPED: %s - F5 RESETS", stopped.c_str());
        else
            std::snprintf(text, sizeof text, "%s %.1f S%s", paused ? "PAUSED" : "RUNNING", to_seconds(board_->now()),
                          recorder_ ? " - RECORDING" : "");
        return text;
    }

    void save_screenshot() {
        std::string file = screenshot_name();
        try {
            write_png(file, window_->screenshot());
            std::fprintf(stderr, "s3cev40-emu: screenshot saved as %s\n", file.c_str());
        } catch (const std::exception& e) { std::fprintf(stderr, "s3cev40-emu: %s\n", error_message(e).c_str()); }
    }

    // The outputs of the run, the clock first; one that fails is reported and the others are
    // still written. False if an output the command line asked for could not be written.
    // `status`: the run's exit status (3: the board stopped).
    bool finish(int status) {
        bool ok = true;
        auto attempt = [](auto&& write) {
            try {
                write();
                return true;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "s3cev40-emu: %s\n", error_message(e).c_str());
                return false;
            }
        };
        if (recorder_) recorder_->finish(status == 3);
        if (battery_) attempt([&] { battery_->save(); });  // a clock that cannot be kept is only reported
        if (audio_out_) ok &= attempt([&] { audio_out_->close(); });
        if (!o_.stats.empty())
            ok &= attempt([&] {
                std::ofstream out(o_.stats);
                out << stats().dump(2) << '\n';
                if (!out.flush()) throw std::runtime_error(o_.stats + ": cannot write the statistics file");
            });
        if (!o_.units_out.empty())
            ok &= attempt([&] {
                std::ofstream out(o_.units_out);
                out << UnitRecorder::lines(units_->units());
                if (!out.flush()) throw std::runtime_error(o_.units_out + ": cannot write the units played");
            });
        if (!o_.screenshot.empty()) ok &= attempt([&] { save_png(board_->panel(), o_.screenshot); });
        if (trace_)
            ok &= attempt([&] {
                trace_->close();
                std::fprintf(stderr, "s3cev40-emu: %s\n", trace_->summary().c_str());
            });
        if (profile_) ok &= attempt([&] { profile_->write(o_.profile); });
        if (coverage_) ok &= attempt([&] { coverage_->data().write(o_.coverage); });
        return ok;
    }

    // The board's statistics and the units played since the run started.
    nlohmann::json stats() const {
        nlohmann::json s = board_stats(*board_);
        if (units_) s["units_spoken"] = UnitRecorder::json(units_->units());
        if (sound_gaps_) s["iis"].update(sound_gaps_->json());
        // The board counts from its power-on (a snapshot's count with it); the run's own part is
        // what the profile and the coverage of this run count.
        s["run"] = {{"instructions", instructions_before_ + board_->cpu.instructions() - instructions_at_start_},
                    {"from_snapshot", o_.load_state.empty() ? nlohmann::json() : nlohmann::json(o_.load_state)},
                    {"from_virtual_seconds", to_seconds(started_at_)}};
        return s;
    }

    const Options& o_;
    BoardSetup setup_;
    ImageIdentity image_;
    std::unique_ptr<Board> board_;
    // The instructions earlier boards of the run ran (before a reset), and the count and time the
    // first board started from (a snapshot's).
    std::uint64_t instructions_before_ = 0, instructions_at_start_ = 0;
    Time started_at_ = 0;
    // A new serial client's bytes wait until then for the receiver to be read (feed_serial).
    Time settle_until_ = 0;
    bool line_end_owed_ = false;
    std::optional<RtcBattery> battery_;
    std::unique_ptr<AudioFileOut> audio_out_;
    std::unique_ptr<UnitRecorder> units_;
    std::unique_ptr<SoundGaps> sound_gaps_;  // for --stats
    std::unique_ptr<ControlChannel> control_;
    std::unique_ptr<BoardEvents> events_;  // a control client's
    std::unique_ptr<SerialEndpoint> serial_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<ScriptRunner> runner_;
    std::unique_ptr<GdbStub> gdb_;
    std::unique_ptr<InputRecorder> recorder_;
    std::unique_ptr<Event> host_tick_;
    RunObservers observers_;
    DebugLines debug_lines_;
    std::unique_ptr<Trace> trace_;
    std::unique_ptr<Profile> profile_;
    std::unique_ptr<CoverageRecorder> coverage_;
    Pacer script_pacer_{0};
    bool scripted_ = false;
    bool window_closed_ = false;  // the window of a --window run was closed
};

}  // namespace

std::string error_message(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "the host has no more memory to give the emulator (" + std::string(e.what()) +
               "): close other programs, or give the run less to hold";
    return terminal_text(e.what());
}

int run(const Options& o) { return Run(o).execute(); }

}  // namespace emu

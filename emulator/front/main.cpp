// s3cev40-emu: runs the kiosk's board image on the emulated S3CEV40.
#include "board/board.hpp"
#include "board/panel.hpp"
#include "front/audio_commands.hpp"
#include "front/audio_out.hpp"
#include "front/display_commands.hpp"
#include "front/keypad_commands.hpp"
#include "front/script.hpp"
#include "front/serial_endpoint.hpp"

#include <chrono>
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

  --headless            no window (the serial console is on the terminal)
  --for DURATION        end the run at this virtual time (e.g. 10, 1.5s, 250ms)
  --serial stdio|file:PATH
                        where UART0 goes (default stdio)
  --script FILE         run a script of board commands (see the README)
  --load FILE@ADDR      load a file into SDRAM before boot (repeatable)
  --manifest FILE       memory images to load (default: manifest.txt beside the image)
  --no-images           load no memory images from a manifest
  --cpi N               processor cycles per instruction (default 4: SDRAM, cache off)
  --no-alignment-check  do not report misaligned word and half-word accesses
  --realtime            pace virtual time to the wall clock
  --stats FILE.json     write run statistics when the run ends
  --rtc YYYY-MM-DDTHH:MM:SS
                        set the real-time clock before boot; the host clock is not read
                        and the clock is kept only in a file named with --rtc-state
  --rtc-state FILE|none where the real-time clock is kept between runs (default
                        $XDG_STATE_HOME/s3cev40-emu/rtc.json, or ~/.local/state/...)
  --screenshot FILE.png write the panel's picture when the run ends (320x240, 8-bit grey)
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
    bool realtime = false;
    std::string stats;
    std::optional<RtcCounters> rtc;
    std::string rtc_state;
    std::string screenshot;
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
        else if (a == "--headless") {}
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
        else if (a == "--realtime") o.realtime = true;
        else if (a == "--stats") o.stats = value(i);
        else if (a == "--rtc") {
            std::string v = value(i);
            o.rtc = parse_rtc_date_time(v);
            if (!o.rtc)
                throw UsageError("--rtc " + v + ": expected a date and time YYYY-MM-DDTHH:MM:SS from 2000 to 2099 "
                                 "(e.g. 2013-01-01T09:30:00)");
        }
        else if (a == "--rtc-state") o.rtc_state = value(i);
        else if (a == "--screenshot") o.screenshot = value(i);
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

// Keeps virtual time from running ahead of the wall clock, for runs a person drives.
class Pacer {
public:
    explicit Pacer(Time start) : virtual_start_(start), wall_start_(std::chrono::steady_clock::now()) {}
    void pace(Time now) {
        auto ahead = std::chrono::nanoseconds(static_cast<long long>(to_seconds(now - virtual_start_) * 1e9)) -
                     (std::chrono::steady_clock::now() - wall_start_);
        if (ahead > std::chrono::milliseconds(1)) std::this_thread::sleep_for(ahead);
    }

private:
    Time virtual_start_;
    std::chrono::steady_clock::time_point wall_start_;
};

int run(const Options& o) {
    BoardOptions board_options;
    board_options.cpi = o.cpi;
    board_options.alignment_check = o.alignment_check;
    Board board(board_options);

    ElfImage image = ElfImage::read(o.image);
    board.load(image);
    if (!o.no_images) {
        fs::path manifest = o.manifest.empty() ? fs::path(o.image).parent_path() / "manifest.txt" : fs::path(o.manifest);
        if (!o.manifest.empty() || fs::exists(manifest))
            for (const MemoryImage& m : read_manifest(manifest)) board.load(m);
    }
    for (const std::string& spec : o.loads) board.load(parse_load_option(spec));
    std::optional<RtcBattery> battery = power_up_rtc(board.rtc, o.rtc, o.rtc_state);
    board.boot();
    std::unique_ptr<AudioFileOut> audio_out;
    if (!o.audio_out.empty()) audio_out = std::make_unique<AudioFileOut>(o.audio_out, board);

    std::vector<ScriptLine> lines;
    if (!o.script.empty()) lines = parse_script(read_file(o.script), o.script);
    bool scripted = !o.script.empty();
    std::unique_ptr<SerialEndpoint> serial = open_serial(o.serial, !scripted);
    ScriptRunner runner(board, o.script.empty() ? "(no script)" : o.script, std::move(lines));
    runner.serial_sink = [&](std::uint8_t byte) { serial->write(byte); };
    // Script commands of the board's devices.
    add_keypad_commands(runner);
    add_audio_commands(runner);
    add_display_commands(runner);

    Time deadline = o.run_for ? *o.run_for : kNever;
    int status = 0;
    if (scripted) {
        switch (runner.run(deadline)) {
            case ScriptRunner::Result::Failed:
                std::fprintf(stderr, "s3cev40-emu: %s\n", runner.failure().c_str());
                status = 1;
                break;
            case ScriptRunner::Result::BadUsage:
                std::fprintf(stderr, "s3cev40-emu: %s\n", runner.failure().c_str());
                status = 2;
                break;
            case ScriptRunner::Result::BoardStopped: status = 3; break;
            case ScriptRunner::Result::Quit: deadline = board.now(); break;
            case ScriptRunner::Result::Finished:
                if (!o.run_for) deadline = board.now();
                break;
        }
    }
    if (status == 0 && board.now() < deadline) {
        bool paced = o.realtime || (!scripted && !o.run_for) || serial->interactive();
        Pacer pacer(board.now());
        struct sigaction stop {};
        stop.sa_handler = on_stop_signal;
        stop.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &stop, nullptr);
        sigaction(SIGTERM, &stop, nullptr);
        for (;;) {
            std::string typed = serial->take_input();
            if (!typed.empty()) board.uart0.send_to_board(typed);
            Time slice = std::min(deadline, board.now() + 10 * kTicksPerMs);
            Board::Outcome outcome = board.run_until(slice);
            if (outcome == Board::Outcome::BusError || outcome == Board::Outcome::Halted) {
                if (outcome == Board::Outcome::Halted) board.diagnostics.warn("main returned: the board has nothing to run");
                status = 3;
                break;
            }
            if (outcome == Board::Outcome::Stopped) { status = 3; break; }  // watchdog reset
            if (board.now() >= deadline || stop_signal) break;
            if (paced) pacer.pace(board.now());
        }
    }
    if (audio_out) audio_out->close();
    if (!o.stats.empty()) {
        std::ofstream out(o.stats);
        if (!out) throw UsageError(o.stats + ": cannot write the statistics file");
        out << board.stats().dump(2) << '\n';
    }
    if (!o.screenshot.empty()) save_png(board.lcd.picture(), o.screenshot);
    if (battery) {
        try {
            battery->save();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "s3cev40-emu: %s\n", e.what());
        }
    }
    return status;
}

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

#include "front/app/options.hpp"

#include "front/host/rtc_battery.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace emu {

namespace {

fs::path executable_dir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

unsigned long port_number(const std::string& v, bool& ok) {
    char* end = nullptr;
    const unsigned long port = std::strtoul(v.c_str(), &end, 10);
    ok = !v.empty() && !*end && port <= 65535;
    return port;
}

}  // namespace

// Every option, once: what --help prints, what the parser takes, and what the manual's table
// is checked against.
const std::vector<OptionSpec>& option_specs() {
    // clang-format off
    static const std::vector<OptionSpec> specs = {
        {"--headless", "", "no window (the serial console is on the terminal)",
         [](Options& o, const std::string&) { o.headless = true; }},
        {"--window", "",
         "show a scripted or socket-driven run in the window, virtual time\n"
         "paced to the wall clock (they run headless and flat out otherwise)",
         [](Options& o, const std::string&) { o.window = true; }},
        {"--for", "DURATION", "end the run at this virtual time (e.g. 10, 1.5s, 250ms)",
         [](Options& o, const std::string& v) {
             auto d = parse_duration(v);
             if (!d) throw UsageError("--for " + duration_problem(v));
             o.run_for = *d;
         }},
        {"--serial", "stdio|file:PATH|pty|tcp:PORT",
         "where UART0 goes (default stdio); pty prints the path of a\n"
         "pseudo-terminal for 'picocom -b 115200 --omap crlf --imap lfcrlf PATH',\n"
         "tcp:PORT listens on 127.0.0.1:PORT for 'telnet 127.0.0.1 PORT' or\n"
         "'nc 127.0.0.1 PORT' (one client at a time)",
         [](Options& o, const std::string& v) { o.serial = v; }},
        {"--serial-charset", "utf-8|raw",
         "the console speaks ISO 8859-1: utf-8 translates it for a UTF-8\n"
         "terminal both ways (the default for stdio, pty and tcp), raw passes\n"
         "its bytes unchanged (the default for file:)",
         [](Options& o, const std::string& v) {
             if (v == "utf-8" || v == "utf8") o.serial_charset = SerialCharset::Utf8;
             else if (v == "raw") o.serial_charset = SerialCharset::Raw;
             else throw UsageError("--serial-charset " + v + ": expected utf-8 (translate for a UTF-8 terminal) or raw "
                                   "(the console's ISO 8859-1 bytes unchanged)");
         }},
        {"--gdb", "PORT",
         "wait for a debugger on 127.0.0.1:PORT before running\n"
         "(gdb-multiarch build/image/kiosk.elf -ex 'target remote :PORT')",
         [](Options& o, const std::string& v) {
             bool ok = false;
             const unsigned long port = port_number(v, ok);
             if (!ok) throw UsageError("--gdb " + v + ": expected a TCP port number, e.g. --gdb 3333");
             o.gdb_port = static_cast<std::uint16_t>(port);
         }},
        {"--script", "FILE", "run a script of board commands (see the README)",
         [](Options& o, const std::string& v) { o.script = v; }},
        {"--record", "FILE",
         "write every input of the run (keys, serial bytes, resets, the\n"
         "debugger's writes) with its virtual time as a script that --script\n"
         "replays headless to the identical run",
         [](Options& o, const std::string& v) { o.record = v; }},
        {"--load-state", "FILE",
         "go on from a snapshot (saved with the script command save-state)\n"
         "of the same image and memory images, instead of booting",
         [](Options& o, const std::string& v) { o.load_state = v; }},
        {"--flash", "FILE.bin",
         "boot from reset with this flash image (kiosk-flashimage makes one);\n"
         "IMAGE, or kiosk.elf beside FILE, must be the kiosk it holds",
         [](Options& o, const std::string& v) { o.flash = v; }},
        {"--direct", "",
         "start at main with IMAGE and the memory images loaded by the\n"
         "emulator, doing the boot program's work, even where flash.bin is",
         [](Options& o, const std::string&) { o.direct = true; }},
        {"--load", "FILE@ADDR",
         "load a file into SDRAM before a direct start (repeatable; in\n"
         "place of a manifest's file, never over the image or another --load)",
         [](Options& o, const std::string& v) { o.loads.push_back(v); }},
        {"--manifest", "FILE",
         "memory images to load in a direct start (default: manifest.txt\n"
         "beside the image)",
         [](Options& o, const std::string& v) { o.manifest = v; }},
        {"--no-images", "", "load no memory images from a manifest (a direct start)",
         [](Options& o, const std::string&) { o.no_images = true; }},
        {"--cpi", "N", "processor cycles per instruction (default 4: SDRAM, cache off)",
         [](Options& o, const std::string& v) {
             char* end = nullptr;
             unsigned long n = std::strtoul(v.c_str(), &end, 10);
             if (!*v.c_str() || *end || n < 1 || n > 100)
                 throw UsageError("--cpi " + v + ": expected a whole number from 1 to 100");
             o.cpi = static_cast<unsigned>(n);
         }},
        {"--no-alignment-check", "", "do not report misaligned word and half-word accesses",
         [](Options& o, const std::string&) { o.alignment_check = false; }},
        {"--no-idle-skip", "", "run idle polling loops instruction by instruction (same results, slower)",
         [](Options& o, const std::string&) { o.idle_skip = false; }},
        {"--realtime", "",
         "pace virtual time to the wall clock (the window and an unscripted\n"
         "run without --for are paced anyway)",
         [](Options& o, const std::string&) { o.realtime = true; }},
        {"--stats", "FILE.json", "write run statistics when the run ends",
         [](Options& o, const std::string& v) { o.stats = v; }},
        {"--screenshot", "FILE.png", "write the panel's picture when the run ends (320x240, 8-bit grey)",
         [](Options& o, const std::string& v) { o.screenshot = v; }},
        {"--rtc", "YYYY-MM-DDTHH:MM:SS",
         "set the real-time clock before boot; the host clock is not read\n"
         "and the clock is kept only in a file named with --rtc-state",
         [](Options& o, const std::string& v) {
             o.rtc = parse_rtc_date_time(v);
             if (!o.rtc)
                 throw UsageError("--rtc " + v + ": expected a date and time YYYY-MM-DDTHH:MM:SS from 2000 to 2099 "
                                  "(e.g. 2013-01-01T09:30:00)");
         }},
        {"--rtc-state", "FILE|none",
         "where the real-time clock is kept between runs (default\n"
         "$XDG_STATE_HOME/s3cev40-emu/rtc.json, or ~/.local/state/...);\n"
         "a second run on the same file starts from it and keeps nothing",
         [](Options& o, const std::string& v) { o.rtc_state = v; }},
        {"--audio-out", "FILE.wav", "write what the codec outputs (16-bit stereo at the sampling rate)",
         [](Options& o, const std::string& v) { o.audio_out = v; }},
        {"--units-out", "FILE",
         "write the recordings of the syllable bank the firmware played, in\n"
         "order, one a line as 'say --ids' prints them (\"ma 59\")",
         [](Options& o, const std::string& v) { o.units_out = v; }},
        {"--control", "PORT|unix:PATH",
         "take commands over a control socket on 127.0.0.1:PORT (0 picks a free\n"
         "port, printed on stderr) or a Unix socket: one JSON object a line each\n"
         "way (see the README); virtual time runs only while a command runs the\n"
         "board. Headless (but --window); not with --script or --gdb",
         [](Options& o, const std::string& v) {
             bool ok = false;
             port_number(v, ok);
             const bool unix_socket = v.rfind("unix:", 0) == 0 && v.size() > 5;
             if (!unix_socket && !ok)
                 throw UsageError("--control " + v + ": expected a TCP port on 127.0.0.1 (e.g. --control 4444, or 0 for "
                                  "any free port) or unix:PATH");
             o.control = v;
         }},
        {"--trace", "FILE",
         "write every register access (time, pc and function, block and\n"
         "register, width, value, fields), interrupt, exception and mode\n"
         "change, one a line; the script's 'trace on|off' pauses it",
         [](Options& o, const std::string& v) { o.trace = v; }},
        {"--trace-devices", "LIST", "trace the accesses of these blocks only (e.g. iis,intc)",
         [](Options& o, const std::string& v) {
             for (std::size_t start = 0; start <= v.size();) {
                 const std::size_t comma = std::min(v.find(',', start), v.size());
                 if (comma == start)
                     throw UsageError("--trace-devices " + v + ": expected block names separated by commas (e.g. iis,intc)");
                 o.trace_devices.push_back(v.substr(start, comma - start));
                 start = comma + 1;
             }
         }},
        {"--profile", "FILE",
         "write the firmware's profile per function in the callgrind format\n"
         "(callgrind_annotate FILE, or kcachegrind FILE)",
         [](Options& o, const std::string& v) { o.profile = v; }},
        {"--coverage", "FILE",
         "write the firmware lines and functions the run executed as an lcov\n"
         "tracefile (genhtml, kiosk-coverage), and FILE.registers: the\n"
         "accesses each register of each model took",
         [](Options& o, const std::string& v) { o.coverage = v; }},
        {"--help", "", "this text", [](Options& o, const std::string&) { o.help = true; }},
    };
    // clang-format on
    return specs;
}

const std::string& usage() {
    static const std::string text = [] {
        std::string t = R"(usage: s3cev40-emu [OPTIONS] [IMAGE.elf]

Runs the kiosk on the emulated S3CEV40 board. IMAGE defaults to build/image/kiosk.elf.
Where the flash image flash.bin lies beside IMAGE, the board boots from it at reset as a real
board does (our boot program unpacks the kiosk, the pictures and the syllable bank) and IMAGE
gives the names in reports; otherwise, or with --direct, the board starts at main with IMAGE
and the memory images listed in manifest.txt beside it loaded by the emulator.
The kiosk opens in a window (keypad on the keys 1234 QWER ASDF ZXCV; P pauses, F5 resets,
F12 saves a screenshot); without a display it runs headless.

)";
        // Each option's help starts in this column, on the option's line where it fits.
        constexpr std::size_t kHelpColumn = 24;
        for (const OptionSpec& spec : option_specs()) {
            std::string line =
                "  " + std::string(spec.name) + (spec.value.empty() ? "" : " " + std::string(spec.value));
            if (line.size() < kHelpColumn) line.resize(kHelpColumn, ' ');
            else line += "\n" + std::string(kHelpColumn, ' ');
            for (const char c : spec.help) {
                line += c;
                if (c == '\n') line += std::string(kHelpColumn, ' ');
            }
            t += line + "\n";
        }
        return t + R"(
An option's value may also follow it after '=', as in --for=2s.

Exit status: 0 the run ended normally, 1 a script expectation failed, 2 bad usage or an
unreadable file, 3 the firmware stopped the board (bus error, watchdog reset), 128+N the
run was ended by signal N (Ctrl-C: 130) after writing every output and keeping the clock.
)";
    }();
    return text;
}

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option's value is the next argument, or follows it after '=' (--for=2s).
        std::optional<std::string> attached;
        if (const std::size_t equals = a.find('='); a.rfind("--", 0) == 0 && equals != std::string::npos) {
            attached = a.substr(equals + 1);
            a.erase(equals);
        }
        if (a == "-h") a = "--help";
        const std::vector<OptionSpec>& specs = option_specs();
        const auto spec = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == a; });
        if (spec == specs.end()) {
            if (!a.empty() && a[0] == '-') throw UsageError("unknown option " + a);
            if (!o.image.empty()) throw UsageError("more than one image given: " + o.image + " and " + a);
            o.image = a;
            continue;
        }
        std::string value;
        if (!spec->value.empty()) {
            if (attached) value = *attached;
            else if (i + 1 >= argc) throw UsageError(std::string(argv[i]) + " needs a value");
            else value = argv[++i];
        }
        spec->take(o, value);
        if (o.help) return o;
        if (attached && spec->value.empty()) throw UsageError(a + " takes no value (" + a + "=" + *attached + ")");
    }
    if (!o.control.empty() && !o.script.empty())
        throw UsageError(
            "--control and --script both drive the board: give the script's commands over the socket, or drop "
            "--control");
    if (o.window && o.headless) throw UsageError("--window shows the run, --headless hides it: use one of them");
    if (!o.control.empty() && o.gdb_port) throw UsageError("--control and --gdb both drive the board: use one of them");
    if (!o.trace_devices.empty() && o.trace.empty())
        throw UsageError("--trace-devices chooses what --trace FILE shows: give --trace FILE too");
    const bool direct_loads = !o.loads.empty() || !o.manifest.empty() || o.no_images;
    if (!o.flash.empty() && o.direct)
        throw UsageError("--flash boots from reset, --direct starts at main: use one of them");
    if (!o.flash.empty() && direct_loads)
        throw UsageError(
            "--load, --manifest and --no-images are for a direct start; booting from --flash " + o.flash +
            ", the board loads what the flash image holds (add --direct instead of --flash to load files)");
    o.image_given = !o.image.empty();
    if (!o.image_given)
        o.image = o.flash.empty() ? (executable_dir().parent_path() / "image" / "kiosk.elf").string()
                                  : (fs::path(o.flash).parent_path() / "kiosk.elf").string();
    // The flash image beside the kiosk's image is what a real board would boot.
    if (o.flash.empty() && !o.direct && !direct_loads) {
        const fs::path beside = fs::path(o.image).parent_path() / "flash.bin";
        if (fs::exists(beside)) o.flash = beside.string();
    }
    return o;
}

}  // namespace emu

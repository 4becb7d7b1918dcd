#include "front/app/options.hpp"

#include "front/host/rtc_battery.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace emu {

const char* const kUsage = R"(usage: s3cev40-emu [OPTIONS] [IMAGE.elf]

Runs the kiosk on the emulated S3CEV40 board. IMAGE defaults to build/image/kiosk.elf.
Where the flash image flash.bin lies beside IMAGE, the board boots from it at reset as a real
board does (our boot program unpacks the kiosk, the pictures and the syllable bank) and IMAGE
gives the names in reports; otherwise, or with --direct, the board starts at main with IMAGE
and the memory images listed in manifest.txt beside it loaded by the emulator.
The kiosk opens in a window (keypad on the keys 1234 QWER ASDF ZXCV; P pauses, F5 resets,
F12 saves a screenshot); without a display it runs headless.

  --headless            no window (the serial console is on the terminal)
  --window              show a scripted or socket-driven run in the window, virtual time
                        paced to the wall clock (they run headless and flat out otherwise)
  --for DURATION        end the run at this virtual time (e.g. 10, 1.5s, 250ms)
  --serial stdio|file:PATH|pty|tcp:PORT
                        where UART0 goes (default stdio); pty prints the path of a
                        pseudo-terminal for 'picocom -b 115200 --omap crlf --imap lfcrlf PATH',
                        tcp:PORT listens on 127.0.0.1:PORT for 'telnet 127.0.0.1 PORT' or
                        'nc 127.0.0.1 PORT' (one client at a time)
  --serial-charset utf-8|raw
                        the console speaks ISO 8859-1: utf-8 translates it for a UTF-8
                        terminal both ways (the default for stdio, pty and tcp), raw passes
                        its bytes unchanged (the default for file:)
  --gdb PORT            wait for a debugger on 127.0.0.1:PORT before running
                        (gdb-multiarch build/image/kiosk.elf -ex 'target remote :PORT')
  --script FILE         run a script of board commands (see the README)
  --record FILE         write every input of the run (keys, serial bytes, resets, the
                        debugger's writes) with its virtual time as a script that --script
                        replays headless to the identical run
  --load-state FILE     go on from a snapshot (saved with the script command save-state)
                        of the same image and memory images, instead of booting
  --flash FILE.bin      boot from reset with this flash image (kiosk-flashimage makes one);
                        IMAGE, or kiosk.elf beside FILE, must be the kiosk it holds
  --direct              start at main with IMAGE and the memory images loaded by the
                        emulator, doing the boot program's work, even where flash.bin is
  --load FILE@ADDR      load a file into SDRAM before a direct start (repeatable; in
                        place of a manifest's file, never over the image or another --load)
  --manifest FILE       memory images to load in a direct start (default: manifest.txt
                        beside the image)
  --no-images           load no memory images from a manifest (a direct start)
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
                        $XDG_STATE_HOME/s3cev40-emu/rtc.json, or ~/.local/state/...);
                        a second run on the same file starts from it and keeps nothing
  --audio-out FILE.wav  write what the codec outputs (16-bit stereo at the sampling rate)
  --units-out FILE      write the recordings of the syllable bank the firmware played, in
                        order, one a line as 'say --ids' prints them ("ma 59")
  --control PORT|unix:PATH
                        take commands over a control socket on 127.0.0.1:PORT (0 picks a free
                        port, printed on stderr) or a Unix socket: one JSON object a line each
                        way (see the README); virtual time runs only while a command runs the
                        board. Headless (but --window); not with --script or --gdb
  --trace FILE          write every register access (time, pc and function, block and
                        register, width, value, fields), interrupt, exception and mode
                        change, one a line; the script's 'trace on|off' pauses it
  --trace-devices LIST  trace the accesses of these blocks only (e.g. iis,intc)
  --profile FILE        write the firmware's profile per function in the callgrind format
                        (callgrind_annotate FILE, or kcachegrind FILE)
  --coverage FILE       write the firmware lines and functions the run executed as an lcov
                        tracefile (genhtml, kiosk-coverage), and FILE.registers: the
                        accesses each register of each model took
  --help                this text

An option's value may also follow it after '=', as in --for=2s.

Exit status: 0 the run ended normally, 1 a script expectation failed, 2 bad usage or an
unreadable file, 3 the firmware stopped the board (bus error, watchdog reset), 128+N the
run was ended by signal N (Ctrl-C: 130) after writing every output and keeping the clock.
)";

namespace {

fs::path executable_dir() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

}  // namespace

Options parse_options(int argc, char** argv) {
    Options o;
    // An option's value is the next argument, or follows it after '=' (--for=2s).
    std::optional<std::string> attached;
    bool taken = false;
    auto value = [&](int& i) -> std::string {
        taken = true;
        if (attached) return *attached;
        if (i + 1 >= argc) throw UsageError(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        attached.reset();
        taken = false;
        if (const std::size_t equals = a.find('='); a.rfind("--", 0) == 0 && equals != std::string::npos) {
            attached = a.substr(equals + 1);
            a.erase(equals);
        }
        if (a == "--help" || a == "-h") { o.help = true; return o; }
        else if (a == "--headless") o.headless = true;
        else if (a == "--window") o.window = true;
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
            if (!d) throw UsageError("--for " + duration_problem(v));
            o.run_for = *d;
        }
        else if (a == "--serial") o.serial = value(i);
        else if (a == "--serial-charset") {
            std::string v = value(i);
            if (v == "utf-8" || v == "utf8") o.serial_charset = SerialCharset::Utf8;
            else if (v == "raw") o.serial_charset = SerialCharset::Raw;
            else throw UsageError("--serial-charset " + v + ": expected utf-8 (translate for a UTF-8 terminal) or raw "
                                  "(the console's ISO 8859-1 bytes unchanged)");
        }
        else if (a == "--script") o.script = value(i);
        else if (a == "--flash") o.flash = value(i);
        else if (a == "--direct") o.direct = true;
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
        else if (a == "--load-state") o.load_state = value(i);
        else if (a == "--record") o.record = value(i);
        else if (a == "--units-out") o.units_out = value(i);
        else if (a == "--trace") o.trace = value(i);
        else if (a == "--trace-devices") {
            std::string v = value(i);
            for (std::size_t start = 0; start <= v.size();) {
                const std::size_t comma = std::min(v.find(',', start), v.size());
                if (comma == start) throw UsageError("--trace-devices " + v + ": expected block names separated by commas (e.g. iis,intc)");
                o.trace_devices.push_back(v.substr(start, comma - start));
                start = comma + 1;
            }
        }
        else if (a == "--profile") o.profile = value(i);
        else if (a == "--coverage") o.coverage = value(i);
        else if (a == "--control") {
            std::string v = value(i);
            char* end = nullptr;
            const bool unix_socket = v.rfind("unix:", 0) == 0 && v.size() > 5;
            const unsigned long port = std::strtoul(v.c_str(), &end, 10);
            if (!unix_socket && (v.empty() || *end || port > 65535))
                throw UsageError("--control " + v + ": expected a TCP port on 127.0.0.1 (e.g. --control 4444, or 0 for any "
                                 "free port) or unix:PATH");
            o.control = v;
        }
        else if (!a.empty() && a[0] == '-') throw UsageError("unknown option " + a);
        else if (o.image.empty()) o.image = a;
        else throw UsageError("more than one image given: " + o.image + " and " + a);
        if (attached && !taken) throw UsageError(a + " takes no value (" + a + "=" + *attached + ")");
    }
    if (!o.control.empty() && !o.script.empty())
        throw UsageError("--control and --script both drive the board: give the script's commands over the socket, or drop --control");
    if (o.window && o.headless) throw UsageError("--window shows the run, --headless hides it: use one of them");
    if (!o.control.empty() && o.gdb_port)
        throw UsageError("--control and --gdb both drive the board: use one of them");
    if (!o.trace_devices.empty() && o.trace.empty())
        throw UsageError("--trace-devices chooses what --trace FILE shows: give --trace FILE too");
    const bool direct_loads = !o.loads.empty() || !o.manifest.empty() || o.no_images;
    if (!o.flash.empty() && o.direct) throw UsageError("--flash boots from reset, --direct starts at main: use one of them");
    if (!o.flash.empty() && direct_loads)
        throw UsageError("--load, --manifest and --no-images are for a direct start; booting from --flash " + o.flash +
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

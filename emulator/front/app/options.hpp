// The emulator's command line: what one run is asked to do, and the help text that lists it.
#pragma once

#include "core/time.hpp"
#include "front/host/serial_charset.hpp"
#include "soc/real_time_clock.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

struct Options {
    bool help = false;  // --help: print kUsage and run nothing
    std::string image;
    bool image_given = false;  // on the command line, not the default
    std::string flash;         // --flash FILE: boot from reset with this flash image
    bool direct = false;       // --direct: start at main, the host loading what the boot program would
    std::optional<Time> run_for;
    std::string serial = "stdio";
    std::optional<SerialCharset> serial_charset;  // the endpoint's default when not given
    std::string script;
    std::vector<std::string> loads;
    std::string manifest;
    bool no_images = false;
    unsigned cpi = 4;
    bool alignment_check = true;
    bool idle_skip = true;
    bool realtime = false;
    bool headless = false;
    bool window = false;  // --window: a scripted or socket-driven run shown in the window, paced
    std::optional<std::uint16_t> gdb_port;
    std::string stats;
    std::string screenshot;
    std::optional<RtcCounters> rtc;
    std::string rtc_state;
    std::string audio_out;
    std::string units_out;
    std::string load_state;  // a snapshot the board goes on from
    std::string record;      // where the run's inputs are written as a script
    std::string control;     // "PORT" on 127.0.0.1 (0: any free port) or "unix:PATH"
    std::string trace;
    std::vector<std::string> trace_devices;  // the blocks a trace shows the accesses of; empty for all
    std::string profile;
    std::string coverage;
};

// A command line the emulator cannot run; main prints it with a pointer to --help.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One option of the command line, stated once: its name, the syntax of its value (empty for a
// switch), the help --help prints for it (lines apart by '\n'), and what it sets.
struct OptionSpec {
    std::string_view name;
    std::string_view value;
    std::string_view help;
    void (*take)(Options& options, const std::string& value);  // throws UsageError for a bad value
};
// Every option, in the order --help lists them.
const std::vector<OptionSpec>& option_specs();
// The --help text, made from option_specs().
const std::string& usage();

// The options of `argv`; throws UsageError saying which option is wrong and how.
Options parse_options(int argc, char** argv);

}  // namespace emu

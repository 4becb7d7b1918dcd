// The real-time clock's battery on a host: a state file that keeps the counters while the
// emulator is not running, with the host time they were saved at, so that the clock has counted
// on when it comes back; and the clock's other settings from the command line (--rtc,
// --rtc-state) or the host's local time.
#pragma once

#include "soc/real_time_clock.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace emu {

// "YYYY-MM-DDTHH:MM:SS" of a real date from 2000 to 2099, with its day of the week; nullopt if
// the text is anything else.
std::optional<RtcCounters> parse_rtc_date_time(std::string_view text);

class RtcBattery {
public:
    // `host_clock` false: a run that must not read the host clock (the clock was set with
    // --rtc). It saves without a host time, and a state saved so continues exactly from where
    // it stood.
    // `create_folder`: the file's folder is made if missing (the default state folder only).
    RtcBattery(RealTimeClock& rtc, std::filesystem::path file, bool host_clock, bool create_folder = false)
        : rtc_(&rtc), file_(std::move(file)), host_clock_(host_clock), create_folder_(create_folder) {}

    // The clock of a fresh board after a reset: the battery goes on with it.
    void attach(RealTimeClock& rtc) { rtc_ = &rtc; }

    const std::filesystem::path& file() const { return file_; }
    // Puts the kept date and time into the clock; false if nothing is kept yet. Throws
    // std::runtime_error, saying what to do, if the file cannot be used.
    bool restore();
    // Keeps the counters as they stand now. Throws std::runtime_error if the file cannot be
    // written. The file is replaced whole, never left half-written: each save writes a
    // temporary file of its own beside it, flushed to the disk, and renames it over the file.
    void save() const;

    // For a run: refuses (std::runtime_error) a state file that is read-only, or one whose
    // folder cannot hold it, so that it is never silently replaced nor the clock silently lost;
    // then takes the file's advisory lock (an flock on FILE.lock, held until the battery goes).
    // A second emulator on the same file is told at start-up and runs from the kept clock
    // without keeping its own (save() then does nothing): the first run's clock is the one
    // kept, and neither overwrites the other's.
    void hold_for_the_run();
    bool keeps() const { return keeps_; }

private:
    struct Lock {
        explicit Lock(int fd) : fd(fd) {}
        Lock(Lock&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
        Lock& operator=(Lock&&) = delete;
        ~Lock();
        int fd;
    };
    RealTimeClock* rtc_;
    std::filesystem::path file_;
    bool host_clock_;
    bool create_folder_;
    bool keeps_ = true;
    std::optional<Lock> lock_;
};

// Where the battery is kept by default: $XDG_STATE_HOME/s3cev40-emu/rtc.json, else
// ~/.local/state/s3cev40-emu/rtc.json; empty when neither can be found.
std::filesystem::path default_rtc_state_file();

// The clock before boot, from --rtc and --rtc-state (a file, "none", or empty for the default):
// set to `set_to` (the host clock is never read, and the default file is left alone so that
// such runs stay hermetic), else the date and time the battery kept plus the time since, else
// the host's local time. Returns the battery to save at the end of the run, if there is one.
std::optional<RtcBattery> power_up_rtc(RealTimeClock& rtc, const std::optional<RtcCounters>& set_to,
                                       const std::string& state_file);

}  // namespace emu

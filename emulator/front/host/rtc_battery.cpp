#include "front/host/rtc_battery.hpp"

#include "front/files/input_file.hpp"
#include "front/files/rtc_state_file.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace emu {
namespace {

RtcCounters host_local_time() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return rtc_counters_of(static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
                           static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                           static_cast<unsigned>(local.tm_min), static_cast<unsigned>(std::min(local.tm_sec, 59)));
}

// A counter in the state file as the register holds it, its two BCD digits as hex text ("0x59"
// for 59 minutes), so that a person reads the time and a digit that is no BCD shows as such.
nlohmann::json bcd_text(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

nlohmann::json json_of(const RtcKeptState& kept) {
    const RtcCounters& c = kept.counters;
    nlohmann::json state = {{"clock", format_rtc_date_time(c)},
                            {"bcd_counters",
                             {{"year", bcd_text(c.year)},
                              {"mon", bcd_text(c.mon)},
                              {"mday", bcd_text(c.mday)},
                              {"wday", bcd_text(c.wday)},
                              {"hour", bcd_text(c.hour)},
                              {"min", bcd_text(c.min)},
                              {"sec", bcd_text(c.sec)}}}};
    if (kept.next_carry_in) state["next_carry_in_ticks"] = *kept.next_carry_in;
    return state;
}

std::runtime_error cannot_keep(const std::filesystem::path& file, const std::string& why) {
    return std::runtime_error(file.string() + ": cannot keep the real-time clock's state here (" + why +
                              "); the clock set in this run is not kept (choose another file with --rtc-state, "
                              "or run with --rtc-state none)");
}

}  // namespace

std::optional<RtcCounters> parse_rtc_date_time(std::string_view text) {
    unsigned y, mo, d, h, mi, s;
    char tail;
    std::string copy(text);
    if (copy.size() != 19 || copy[4] != '-' || copy[7] != '-' || copy[10] != 'T' || copy[13] != ':' || copy[16] != ':')
        return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (copy[i] < '0' || copy[i] > '9') return std::nullopt;
    if (std::sscanf(copy.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return std::nullopt;
    if (y < 2000 || y > 2099 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
    if (d > rtc_days_in_month(y, mo)) return std::nullopt;
    return rtc_counters_of(y, mo, d, h, mi, s);
}

bool RtcBattery::restore() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return false;
    auto fail = [&](const std::string& why) {
        return std::runtime_error(file_.string() + ": cannot take the real-time clock from this file (" + why +
                                  "); delete it to start from the host's clock, set the clock with --rtc, or run "
                                  "with --rtc-state none");
    };
    std::string text;
    try {
        // The state the clock keeps is a few hundred bytes.
        text = read_input_text(file_.string(), "the real-time clock's state", 64u << 10, "it holds a date and a time");
    } catch (const std::runtime_error& e) { throw fail(e.what()); }
    try {
        const RtcStateFile state = parse_rtc_state(text);
        std::uint64_t away = 0;
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        if (host_clock_ && state.saved_at && now > *state.saved_at)  // a host clock set back counts nothing
            away = static_cast<std::uint64_t>(now - *state.saved_at);
        rtc_->restore(state.kept, away);
    } catch (const std::runtime_error& e) { throw fail(e.what()); }
    return true;
}

RtcBattery::Lock::~Lock() {
    if (fd >= 0) ::close(fd);
}

void RtcBattery::hold_for_the_run() {
    std::error_code ec;
    if (create_folder_ && file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    // Read-only to its owner's eyes, whoever runs (root may write a file without write bits).
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0 &&
        (::access(file_.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        throw cannot_keep(file_, "the file is read-only, and is not replaced");
    std::filesystem::path lock_file = file_;
    lock_file += ".lock";
    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw cannot_keep(file_, lock_file.string() + ": " + std::strerror(errno));
    Lock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) throw cannot_keep(file_, lock_file.string() + ": " + std::strerror(errno));
        keeps_ = false;
        std::fprintf(stderr,
                     "s3cev40-emu: %s: another emulator keeps its real-time clock in this file: this run "
                     "starts from it but does not keep its own (give it a file of its own with --rtc-state)\n",
                     file_.c_str());
        return;
    }
    lock_.emplace(std::move(lock));
}

void RtcBattery::save() const {
    if (!keeps_) return;
    nlohmann::json state = json_of(rtc_->kept_state());
    state["saved_at"] = host_clock_ ? nlohmann::json(static_cast<std::int64_t>(std::time(nullptr))) : nlohmann::json();
    std::error_code ec;
    if (create_folder_ && file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    std::string temporary = file_.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw cannot_keep(file_, std::string("cannot make a temporary file beside it: ") + std::strerror(errno));
    const std::string text = state.dump(2) + "\n";
    bool written = ::fchmod(fd, 0644) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    const int error = written ? (::fsync(fd) == 0 ? 0 : errno) : errno;
    ::close(fd);
    if (error != 0 || !written) {
        ::unlink(temporary.c_str());
        throw cannot_keep(file_, temporary + ": " + std::strerror(error ? error : EIO));
    }
    if (::rename(temporary.c_str(), file_.c_str()) != 0) {
        const int rename_error = errno;
        ::unlink(temporary.c_str());
        throw cannot_keep(file_, std::strerror(rename_error));
    }
}

std::filesystem::path default_rtc_state_file() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::filesystem::path(state) / "s3cev40-emu" / "rtc.json";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::filesystem::path(home) / ".local" / "state" / "s3cev40-emu" / "rtc.json";
    return {};
}

std::optional<RtcBattery> power_up_rtc(RealTimeClock& rtc, const std::optional<RtcCounters>& set_to,
                                       const std::string& state_file) {
    std::filesystem::path file;
    const bool default_file = state_file.empty() && !set_to;
    if (state_file == "none") {
    } else if (!state_file.empty()) file = state_file;
    else if (default_file) file = default_rtc_state_file();
    if (set_to) {
        rtc.set_counters(*set_to);
        if (file.empty()) return std::nullopt;
        RtcBattery battery(rtc, file, false);
        battery.hold_for_the_run();
        return battery;
    }
    if (file.empty()) {
        rtc.set_counters(host_local_time());
        return std::nullopt;
    }
    RtcBattery battery(rtc, file, true, default_file);
    battery.hold_for_the_run();
    if (!battery.restore()) rtc.set_counters(host_local_time());
    return battery;
}

}  // namespace emu

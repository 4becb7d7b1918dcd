// The real-time clock's state file on arbitrary text: it is refused with why, or read into
// counters of one byte each, a next carry within a second and a saved_at of the years the
// clock can come back from, so that no start-up counts an unbounded absence.
#include "front/files/rtc_state_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "rtc state: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    emu::RtcStateFile state;
    try {
        state = emu::parse_rtc_state(text);
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).empty()) fail("a refusal says nothing");
        return 0;
    }
    if (state.kept.next_carry_in &&
        (*state.kept.next_carry_in == 0 || *state.kept.next_carry_in > emu::kTicksPerSecond))
        fail("a next carry that is no time within a second was taken");
    if (state.saved_at && (*state.saved_at < 946684800 || *state.saved_at >= 7258118400))
        fail("a saved_at outside the years 2000 to 2199 was taken");
    return 0;
}

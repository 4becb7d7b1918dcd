// The emulator's script parser and its durations on arbitrary text: every script is either
// refused with "FILE:LINE: ..." or split into commands of non-empty words, and every word
// taken as a duration is a finite time short of the end of virtual time, or refused with why.
#include "core/time.hpp"
#include "front/control/script_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "script parser: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<emu::ScriptLine> lines;
    try {
        lines = emu::parse_script(text, "fuzz.txt");
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("fuzz.txt:", 0) != 0) fail("a refusal does not name the file and line");
        return 0;
    }
    unsigned last = 0;
    for (const emu::ScriptLine& line : lines) {
        if (line.command.empty()) fail("a line without a command was kept");
        if (line.number <= last) fail("lines out of order");
        last = line.number;
        for (const std::string& word : line.args) {
            const std::optional<emu::Time> d = emu::parse_duration(word);
            const std::string why = emu::duration_problem(word);
            if (d.has_value() == !why.empty()) fail("parse_duration and duration_problem disagree");
            if (d && *d >= emu::kEndOfTime) fail("a duration past the end of virtual time was taken");
            if (d) (void)emu::format_duration(*d);
            (void)emu::later(d.value_or(0), emu::parse_duration(line.command).value_or(emu::kNever));
        }
    }
    return 0;
}

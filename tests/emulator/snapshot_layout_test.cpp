// A snapshot is read back by the same state functions that wrote it, so a model whose state
// grows reads an older snapshot wrongly unless its layout version says it changed: then the
// older snapshot is refused by name. This table holds each part of the board's state as it is
// now; a part whose size changes with its layout unchanged fails here, saying what to do.
#include "board/board.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace emu;

struct Layout {
    std::uint32_t version;
    std::uint64_t bytes;  // on a board at power-on (a direct start's, before the image is loaded)
};
const std::map<std::string, Layout> kLayouts = {
    {"virtual time", {1, 16}}, {"processor", {2, 10504502}},
    {"SYSCFG", {1, 22}},       {"SBUS", {1, 14}},
    {"MEMCTL", {1, 127}},      {"UART0", {1, 160}},
    {"UART1", {1, 160}},       {"SIO", {1, 30}},
    {"IIS", {2, 196}},         {"IOPORT", {1, 230}},
    {"WDT", {1, 59}},          {"ADC", {1, 22}},
    {"PWM", {1, 444}},         {"IIC", {1, 26}},
    {"RTC", {1, 170}},         {"CLKPWR", {1, 39}},
    {"INTC", {2, 78}},         {"ZDMA", {1, 66}},
    {"LCD", {1, 90}},          {"BDMA", {1, 165}},
    {"SEGS", {1, 22}},         {"KEYPAD", {1, 16437}},
    {"codec", {1, 198}},       {"leds", {1, 10}},
    {"diagnostics", {2, 88}},  {"boot program", {2, 1270}},
};

std::string entry(const StateArchive::Section& s) {
    return "{\"" + s.name + "\", {" + std::to_string(s.version) + ", " + std::to_string(s.bytes) + "}}";
}

TEST(SnapshotLayout, EveryPartsSizeGoesWithItsLayoutVersion) {
    Board board;
    StateArchive archive;
    board.state(archive);
    std::map<std::string, Layout> left = kLayouts;
    for (const StateArchive::Section& s : StateArchive::sections(archive.bytes())) {
        const auto known = kLayouts.find(s.name);
        if (known == kLayouts.end()) {
            ADD_FAILURE() << "the board's state has a new part '" << s.name << "': add " << entry(s)
                          << " to kLayouts in " << __FILE__;
            continue;
        }
        left.erase(s.name);
        const Layout& was = known->second;
        if (s.version == was.version && s.bytes != was.bytes)
            ADD_FAILURE() << "the state of '" << s.name << "' is " << s.bytes << " bytes, and " << was.bytes
                          << " at its layout " << was.version << ": what it saves has changed, and a snapshot of "
                          << "layout " << was.version << " would be misread. Raise its layout to " << was.version + 1
                          << " (the model's state_layout(), or the version of its section) and write {\"" << s.name
                          << "\", {" << was.version + 1 << ", " << s.bytes << "}} in kLayouts in " << __FILE__;
        else if (s.version != was.version)
            ADD_FAILURE() << "the state of '" << s.name << "' is of layout " << s.version << " now: write " << entry(s)
                          << " in kLayouts in " << __FILE__;
    }
    for (const auto& [name, layout] : left)
        ADD_FAILURE() << "the board's state no longer has a part '" << name << "': remove it from kLayouts in "
                      << __FILE__;
}

TEST(SnapshotLayout, SectionsAreListedOrRefused) {
    StateArchive archive;
    archive.section("one", 3, [&] {
        std::uint32_t value = 7;
        archive(value);
    });
    const std::vector<StateArchive::Section> found = StateArchive::sections(archive.bytes());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(entry(found[0]), "{\"one\", {3, 4}}");
    std::vector<std::uint8_t> cut = archive.bytes();
    cut.pop_back();
    EXPECT_THROW(StateArchive::sections(cut), StateError);
}

}  // namespace

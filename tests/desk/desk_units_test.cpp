// What the serial consoles do to the bytes between a terminal and the board: nothing invented,
// nothing lost while nobody is connected.
#include "front/serial_endpoint.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using emu::OutputBacklog;
using emu::TelnetFilter;

struct TelnetCase {
    const char* what;
    std::string in;
    std::string out;
};

TEST(TelnetFilter, PassesDataAndDropsTheProtocol) {
    const std::string iac = "\xFF";
    const TelnetCase cases[] = {
        {"plain bytes, CR LF and Latin-1 unchanged", "2\r\n\xF1\x01", "2\r\n\xF1\x01"},
        {"a raw client's CR NUL stays", std::string("a\r\0b", 4), std::string("a\r\0b", 4)},
        {"option negotiation", iac + "\xFB\x01" + iac + "\xFD\x03" + "4\n", "4\n"},
        {"subnegotiation with an escaped 0xFF inside", iac + "\xFA\x18" + iac + iac + "xterm" + iac + "\xF0" + "6\n", "6\n"},
        {"IAC IAC is a data byte", iac + iac, "\xFF"},
        {"a two-byte command (NOP)", iac + "\xF1" + "1", "1"},
        {"telnet's CR NUL is a bare CR", iac + "\xFB\x1F" + "1\r" + std::string(1, '\0') + "2\r\n", "1\r2\r\n"},
    };
    for (const TelnetCase& c : cases) {
        TelnetFilter filter;
        EXPECT_EQ(filter.feed(c.in), c.out) << c.what;
        // The same bytes split at every point give the same data.
        for (std::size_t cut = 1; cut < c.in.size(); ++cut) {
            TelnetFilter split;
            std::string out = split.feed(c.in.substr(0, cut));
            out += split.feed(c.in.substr(cut));
            EXPECT_EQ(out, c.out) << c.what << ", split at " << cut;
        }
    }
}

TEST(OutputBacklog, KeepsEverythingUpToTheBoundAndThenTheLatest) {
    OutputBacklog backlog;
    for (std::size_t i = 0; i < OutputBacklog::kLimit + 10; ++i) backlog.push(static_cast<std::uint8_t>(i % 251));
    EXPECT_EQ(backlog.dropped(), 10u);
    std::string taken;
    // A terminal that takes a few bytes at a time gets them all, in order.
    backlog.drain([&](const char* data, std::size_t size) {
        std::size_t n = std::min<std::size_t>(size, 4096);
        taken.append(data, n);
        return static_cast<long>(n);
    });
    ASSERT_EQ(taken.size(), OutputBacklog::kLimit);
    EXPECT_EQ(static_cast<std::uint8_t>(taken.front()), 10 % 251);
    EXPECT_EQ(static_cast<std::uint8_t>(taken.back()), (OutputBacklog::kLimit + 9) % 251);
    EXPECT_TRUE(backlog.empty());
}

TEST(OutputBacklog, WaitsWhileTheTerminalTakesNothing) {
    OutputBacklog backlog;
    for (char c : std::string("banner\n")) backlog.push(static_cast<std::uint8_t>(c));
    backlog.drain([](const char*, std::size_t) { return -1L; });  // nobody there yet
    std::string taken;
    backlog.drain([&](const char* data, std::size_t size) {
        taken.append(data, size);
        return static_cast<long>(size);
    });
    EXPECT_EQ(taken, "banner\n");
}

}  // namespace

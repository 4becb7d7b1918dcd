// What the serial consoles do to the bytes between a terminal and the board: the telnet
// protocol and the character set, nothing invented, nothing lost while nobody is connected.
#include "board/memory_map.hpp"
#include "front/app/options.hpp"
#include "front/app/terminal_text.hpp"
#include "front/host/rtc_battery.hpp"
#include "front/host/serial_charset.hpp"
#include "front/host/serial_endpoint.hpp"
#include "front/host/telnet.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using emu::OutputBacklog;
using emu::TelnetSession;

// Every case also split at every point: the same data and the same answers.
template <typename Feed>
void for_every_split(const std::string& in, Feed&& feed_whole_then_split) {
    // "2\r\n" is fed whole, then as "2" and "\r\n", then as "2\r" and "\n", so a parser has to
    // carry its state from one feed to the next. Inputs of one byte or none run whole only.
    feed_whole_then_split(std::vector<std::string>{in});
    for (std::size_t cut = 1; cut < in.size(); ++cut)
        feed_whole_then_split(std::vector<std::string>{in.substr(0, cut), in.substr(cut)});
}

struct TelnetCase {
    const char* what;
    std::string in;
    std::string data;     // what reaches the console
    std::string replies;  // what the client is answered
};

TEST(TelnetSession, TheConsoleGetsTheDataAndLineFeedsAndTheClientHonestAnswers) {
    // A std::string, not a char: iac + verb + option would otherwise add up integers instead of
    // joining bytes.
    const std::string iac = "\xFF";
    auto cmd = [&](char verb, char option) { return iac + verb + option; };
    // WILL and WONT speak of the sender's own side, DO and DONT of the other's. So a DO is
    // answered with WILL or WONT, and a WILL with DO or DONT.
    const char DO = '\xFD', DONT = '\xFE', WILL = '\xFB', WONT = '\xFC';
    // Some literals need care: "2\r\0" is given its length because the NUL would end it, and
    // "\xF0" stands apart from "6\n" because the 6 would be read as another hex digit. In the
    // BINARY case the second DO gets no answer, as it changes nothing; answering it could set two
    // peers replying to each other without end.
    const TelnetCase cases[] = {
        {"nc's bytes: a line feed and ISO 8859-1 unchanged", "2\n\xF1\x01", "2\n\xF1\x01", ""},
        {"telnet's line mode sends CR LF", "2\r\n", "2\n", ""},
        {"character mode sends CR NUL", std::string("2\r\0", 3), "2\n", ""},
        {"a lone CR is Enter too", "2\r3", "2\n3", ""},
        {"CR CR LF: two lines", "\r\r\n", "\n\n", ""},
        {"ECHO and SUPPRESS-GO-AHEAD on the console's side are refused", cmd(DO, 1) + cmd(DO, 3) + "4\n", "4\n",
         cmd(WONT, 1) + cmd(WONT, 3)},
        {"BINARY is agreed both ways, once", cmd(DO, 0) + cmd(WILL, 0) + cmd(DO, 0), "", cmd(WILL, 0) + cmd(DO, 0)},
        {"the client may suppress go-aheads", cmd(WILL, 3), "", cmd(DO, 3)},
        {"what the client offers beyond that is refused", cmd(WILL, 24) + cmd(WILL, 31) + cmd(WILL, 1), "",
         cmd(DONT, 24) + cmd(DONT, 31) + cmd(DONT, 1)},
        {"a refusal of what is off is not answered", cmd(DONT, 1) + cmd(WONT, 24), "", ""},
        {"BINARY switched off again", cmd(DO, 0) + cmd(DONT, 0), "", cmd(WILL, 0) + cmd(WONT, 0)},
        {"subnegotiation with an escaped 0xFF inside", iac + "\xFA\x18" + iac + iac + "xterm" + iac + "\xF0" + "6\n",
         "6\n", ""},
        {"IAC IAC is a data byte", iac + iac, "\xFF", ""},
        {"a two-byte command (NOP)", iac + "\xF1" + "1", "1", ""},
    };
    for (const TelnetCase& c : cases) {
        for_every_split(c.in, [&](const std::vector<std::string>& pieces) {
            // A fresh session for each split, since agreed options are remembered and would
            // silence later answers.
            TelnetSession session;
            std::string data, replies;
            // `replies` collects over the pieces and only the joined results are compared, so the
            // cases do not say in which piece a byte must come out.
            for (const std::string& piece : pieces) data += session.feed(piece, replies);
            EXPECT_EQ(data, c.data) << c.what << " (" << pieces.size() << " pieces)";
            EXPECT_EQ(replies, c.replies) << c.what << " (" << pieces.size() << " pieces)";
        });
    }
}

struct CharsetCase {
    const char* what;
    std::string typed;
    std::string console;
};

TEST(Utf8ToLatin1, TypedUtf8BecomesTheConsolesBytes) {
    // The overlong forms would decode to plain ASCII if accepted: C1 81 to 0x41, "A", and E0 80 AF
    // to 0x2F, "/". They have to come through byte for byte instead.
    const CharsetCase cases[] = {
        {"ASCII", "2\n", "2\n"},
        {"the letters of Spanish", "a\xC3\xB1o \xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA \xC2\xBA",
         "a\xF1o \xE1\xE9\xED\xF3\xFA \xBA"},
        {"beyond ISO 8859-1: one '?' per character", "\xE2\x82\xAC \xF0\x9F\x99\x82", "? ?"},
        {"a terminal set to ISO 8859-1: its bytes pass", "a\xF1o\n", "a\xF1o\n"},
        {"a lone continuation byte passes", "\xB1x", "\xB1x"},
        {"an overlong form is no character", "\xC1\x81\xE0\x80\xAF", "\xC1\x81\xE0\x80\xAF"},
        {"a sequence cut short by a line feed", "\xC3\n", "\xC3\n"},
    };
    for (const CharsetCase& c : cases)
        for_every_split(c.typed, [&](const std::vector<std::string>& pieces) {
            // The decoder must hold back an unfinished sequence: C3 alone may be the start of C3
            // B1, which becomes F1, or be followed by a line feed, and then both bytes pass.
            emu::Utf8ToLatin1 decoder;
            std::string console;
            for (const std::string& piece : pieces) console += decoder.feed(piece);
            EXPECT_EQ(console, c.console) << c.what << " (" << pieces.size() << " pieces)";
        });
    // Every byte of the console comes back from its UTF-8 form.
    emu::Utf8ToLatin1 decoder;
    // One decoder serves all 256 values, so a character must leave nothing behind for the next.
    // The counter is unsigned because an 8-bit one would wrap at 255 and never end the loop.
    for (unsigned b = 0; b < 256; ++b)
        EXPECT_EQ(decoder.feed(emu::latin1_to_utf8(static_cast<std::uint8_t>(b))), std::string(1, static_cast<char>(b)))
            << b;
    EXPECT_EQ(emu::latin1_to_utf8(0xF3), "\xC3\xB3");
}

emu::Options parse(std::vector<std::string> words) {
    // The program's name takes the place of argv[0]. It goes in before the pointers are taken, as
    // the insertion moves the strings.
    words.insert(words.begin(), "s3cev40-emu");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return emu::parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, AValueFollowsItsOptionOrComesAfterAnEqualsSign) {
    // Both spellings must give the same options; words[0] in a failure shows which one was parsed.
    for (const auto& words : {std::vector<std::string>{"--for", "2s", "--serial", "tcp:5555", "--rtc-state", "none"},
                              std::vector<std::string>{"--for=2s", "--serial=tcp:5555", "--rtc-state=none"}}) {
        emu::Options o = parse(words);
        EXPECT_EQ(o.run_for, 2 * emu::kTicksPerSecond) << words[0];
        EXPECT_EQ(o.serial, "tcp:5555") << words[0];
        EXPECT_EQ(o.rtc_state, "none") << words[0];
    }
    // The addresses come from the slot table, so the test follows the memory map if the slots
    // move.
    const std::string picture = emu::hex_address(emu::kPictureSlots.slot(0));
    const std::string next = emu::hex_address(emu::kPictureSlots.slot(1));
    EXPECT_EQ(parse({"--load=a.bin@" + picture, "--load", "b.bin@" + next}).loads.size(), 2u);
    EXPECT_EQ(parse({"--serial-charset=raw"}).serial_charset, emu::SerialCharset::Raw);
    EXPECT_EQ(parse({"--rtc=2013-01-01T09:30:00"}).rtc, emu::parse_rtc_date_time("2013-01-01T09:30:00"));
    // Each message is a fragment looked for in the text of the UsageError, not the whole of it.
    const std::pair<std::vector<std::string>, const char*> wrong[] = {
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--for="}, "not a duration"},
        {{"--cpi=fast"}, "--cpi fast"},
        {{"--serial-charset", "latin9"}, "expected utf-8"},
        {{"--stats"}, "--stats needs a value"},
    };
    for (const auto& [words, message] : wrong) {
        try {
            parse(words);
            // Reached only when parse returns without throwing.
            ADD_FAILURE() << words[0] << " was accepted";
        } catch (const emu::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// The options are stated once, in the emulator; the manual's table must list each of them with
// its value as the command line takes it, and no other.
TEST(Options, TheManualsTableIsTheCommandLines) {
    const std::string manual = std::string(KIOSK_SOURCE_DIR) + "/docs/emulated-board.md";
    std::ifstream in(manual);
    ASSERT_TRUE(in) << manual;
    std::map<std::string, std::string> documented;  // the option, and its value as the table gives it
    // Group 1 is the option and group 2 its value with the space before it, which substr(1) drops
    // below: `--name VALUE` gives "--name" and "VALUE".
    const std::regex code("`(--[^ `]+)( [^`]+)?`");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| `--", 0) != 0) continue;
        // The cell is cut at a backtick, space and bar, because a bare bar may belong to a value.
        // The + 1 keeps the closing backtick, which the pattern needs. When the mark is not found,
        // npos + 1 is 0 and the row yields nothing.
        const std::string first_cell = line.substr(0, line.find("` |") + 1);
        // One cell may name several options, each in its own backticks.
        for (std::sregex_iterator m(first_cell.begin(), first_cell.end(), code), end; m != end; ++m) {
            std::string value = (*m)[2].matched ? (*m)[2].str().substr(1) : "";
            // A bar inside a table cell is written with a backslash: "a\|b" is compared as "a|b".
            value = std::regex_replace(value, std::regex(R"(\\\|)"), "|");
            documented[(*m)[1]] = value;
        }
    }
    for (const emu::OptionSpec& spec : emu::option_specs()) {
        const auto row = documented.find(std::string(spec.name));
        if (row == documented.end()) {
            ADD_FAILURE() << manual << " does not list " << spec.name << ": add a row for it to the table of options";
            continue;
        }
        EXPECT_EQ(row->second, spec.value)
            << manual << " gives " << spec.name << " another value than the command line";
        // Matched rows are taken out, so what remains after the loop is what the manual lists and
        // the emulator does not take.
        documented.erase(row);
    }
    for (const auto& [name, value] : documented)
        ADD_FAILURE() << manual << " lists " << name << ", which the emulator does not take: remove its row";
}

// What the emulator quotes back on the terminal: text as it is, whatever a terminal would act
// on or cannot show as \xNN.
TEST(TerminalText, ShowsTextAndWritesWhatATerminalWouldObeyAsEscapes) {
    struct Case {
        std::string in, shown;
    };
    // Line feed and tab stay as they are, while CR, ESC, BEL, DEL and NUL are escaped. C2 9B is
    // valid UTF-8 but a control character, so it is escaped too. Its literal is split before "31m"
    // because the digits would extend the hex escape.
    for (const Case& c :
         {Case{"wait 1s\n\tadministraci\xC3\xB3n \xE2\x82\xAC", "wait 1s\n\tadministraci\xC3\xB3n \xE2\x82\xAC"},
          Case{"\x1B[2J\x1B]0;x\x07", "\\x1B[2J\\x1B]0;x\\x07"}, Case{"a\rb\x7F", "a\\x0Db\\x7F"},
          Case{"\xC2\x9B"
               "31m",
               "\\xC2\\x9B31m"},                                      // C1 CSI, as UTF-8
          Case{"caf\xE9", "caf\\xE9"},                                // ISO 8859-1, no UTF-8
          Case{"\xC0\xAF\xED\xA0\x80", "\\xC0\\xAF\\xED\\xA0\\x80"},  // overlong, surrogate
          Case{std::string("a\0b", 3), "a\\x00b"}})
        EXPECT_EQ(emu::terminal_text(c.in), c.shown) << c.in;
}

TEST(OutputBacklog, KeepsEverythingUpToTheBoundAndThenTheLatest) {
    OutputBacklog backlog;
    // Ten bytes too many, numbered by i % 251: those with i from 0 to 9 must go, leaving i = 10 at
    // the front and kLimit + 9 at the back.
    for (std::size_t i = 0; i < OutputBacklog::kLimit + 10; ++i) backlog.push(static_cast<std::uint8_t>(i % 251));
    EXPECT_EQ(backlog.dropped(), 10u);
    std::string taken;
    // A terminal that takes a few bytes at a time gets them all, in order.
    backlog.drain([&](const char* data, std::size_t size) {
        // The return value says how many bytes were taken. At most 4096 go at a time, so this
        // single drain has to call again with the rest until the backlog is empty.
        std::size_t n = std::min<std::size_t>(size, 4096);
        taken.append(data, n);
        return static_cast<long>(n);
    });
    // An assertion, because front() and back() below need a string that is not empty.
    ASSERT_EQ(taken.size(), OutputBacklog::kLimit);
    EXPECT_EQ(static_cast<std::uint8_t>(taken.front()), 10 % 251);
    EXPECT_EQ(static_cast<std::uint8_t>(taken.back()), (OutputBacklog::kLimit + 9) % 251);
    EXPECT_TRUE(backlog.empty());
}

TEST(OutputBacklog, WaitsWhileTheTerminalTakesNothing) {
    OutputBacklog backlog;
    for (char c : std::string("banner\n")) backlog.push(static_cast<std::uint8_t>(c));
    // A negative result means nothing was taken: drain must return rather than try again for ever,
    // and must keep the bytes.
    backlog.drain([](const char*, std::size_t) { return -1L; });  // nobody there yet
    std::string taken;
    backlog.drain([&](const char* data, std::size_t size) {
        taken.append(data, size);
        return static_cast<long>(size);
    });
    // The refused attempt has neither lost a byte nor left one to be sent twice.
    EXPECT_EQ(taken, "banner\n");
}

}  // namespace

// The control socket's reading of its input, alone: values however the packets cut them, the
// bounds on what a client can make it hold, and the table of commands as the documents show it.
#include "front/control/command_table.hpp"
#include "front/control/json_stream.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace emu {
namespace {

// Feeds the bytes in packets of the given size, the last one shorter if need be, and takes out the
// finished pieces after each. A size of zero would never reach the end.
std::vector<JsonStream::Piece> pieces_of(const std::string& bytes, std::size_t packet) {
    JsonStream stream;
    std::vector<JsonStream::Piece> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += packet) {
        stream.feed(std::string_view(bytes).substr(at, packet));
        while (!stream.empty()) pieces.push_back(stream.take());
    }
    return pieces;
}

TEST(JsonStream, ReadsValuesAlikeHoweverThePacketsCutThem) {
    // The first two values touch with nothing between them, and the third has a newline inside,
    // which must be kept while the white space around values is dropped.
    const std::string bytes = " {\"execute\": \"a\"}{\"execute\": \"b\", \"id\": [\"}\\\"{\"]}\r\n[1,\n 2]\n";
    // One byte a packet cuts at every possible place, the middle of an escape included; the full
    // size cuts nowhere.
    for (std::size_t packet : {std::size_t{1}, std::size_t{3}, bytes.size()}) {
        const auto pieces = pieces_of(bytes, packet);
        ASSERT_EQ(pieces.size(), 3u) << packet;
        EXPECT_EQ(pieces[0].text, "{\"execute\": \"a\"}");
        EXPECT_EQ(pieces[1].text, "{\"execute\": \"b\", \"id\": [\"}\\\"{\"]}") << "braces inside a string are text";
        EXPECT_EQ(pieces[2].text, "[1,\n 2]");
        for (const auto& piece : pieces) EXPECT_EQ(piece.kind, JsonStream::Piece::Value);
    }
}

TEST(JsonStream, RefusesWhatItWillNotHoldAndGoesOnWithTheNext) {
    const std::string deep(100'000, '[');
    // The string's content alone fills the limit, and the 10 characters around it take the value
    // past.
    const std::string long_string = "{\"id\": \"" + std::string(JsonStream::kSizeLimit, 'x') + "\"}";
    const struct {
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"{\"id\": " + deep + std::string(100'000, ']') + "}", "nests deeper than 32"},
        {long_string, "longer than 1048576 bytes"},
        {"press 4\n", "a request is a JSON object"},
        {"{\"execute\": \"a\"\x1b", "control character cut"},
        {"{\"execute\": \"a\xff\"}", "control character cut"},
    };
    for (const auto& c : cases) {
        // The long cases spread over many packets, so a refusal must hold while the rest of the
        // bad value still arrives; the short ones share a packet with the request that follows.
        const auto pieces = pieces_of(c.bytes + " {\"execute\": \"next\"}", 4096);
        ASSERT_GE(pieces.size(), 2u) << c.reason;
        EXPECT_EQ(pieces[0].kind, JsonStream::Piece::Refused) << c.reason;
        EXPECT_NE(pieces[0].text.find(c.reason), std::string::npos) << pieces[0].text;
        EXPECT_EQ(pieces.back().text, "{\"execute\": \"next\"}") << c.reason << ": the next request is read";
        // A cut can leave a tail: after the \xff the quote and brace still stand before the next
        // request, and may cost one more piece.
        EXPECT_LE(pieces.size(), 3u) << c.reason << ": one refusal, and what a cut leaves";
    }
}

TEST(CommandTable, IsTheTableTheDocumentsShow) {
    const std::string path = KIOSK_SOURCE_DIR "/docs/scripts-and-tests.md";
    std::ifstream in(path);
    std::stringstream text;
    // A file that cannot be opened gives an empty text, which the check for the two markers then
    // reports with the path.
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::string begin = "<!-- the commands: command_table.cpp -->\n", end = "<!-- end of the commands -->";
    const std::size_t from = doc.find(begin), to = doc.find(end);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos)
        << path << " has no table of commands between " << begin << " and " << end;
    // The marker's own newline is skipped with it, so the comparison runs from the start of the
    // table's first line up to the end marker, byte for byte.
    EXPECT_EQ(doc.substr(from + begin.size(), to - from - begin.size()), commands_markdown())
        << path << "'s table of commands is not the emulator's (emulator/front/control/command_table.cpp): "
        << "put this one in its place:\n"
        << commands_markdown();
}

}  // namespace
}  // namespace emu

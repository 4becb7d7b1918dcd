// The remote protocol's framing as bytes arrive: packets split anywhere, escapes, checksums,
// and a packet over the advertised size counted to its end without being kept.
#include "front/debugger/gdb_packets.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace emu;

namespace {

std::vector<GdbFramer::Frame> frames_of(const std::string& stream) {
    GdbFramer framer;
    std::vector<GdbFramer::Frame> frames;
    for (char c : stream)
        if (auto f = framer.take(static_cast<std::uint8_t>(c))) frames.push_back(*f);
    return frames;
}

TEST(GdbFramer, PacketsAcknowledgementsInterruptsAndBrokenPackets) {
    using K = GdbFramer::Kind;
    const auto frames = frames_of(
        "+noise$g#67-\x03$X0,1:}]#f9$m0,4#00"
        "$" +
        std::string(kGdbPacketSize + 1, 'a') + "#zz$?#3f");
    const std::vector<std::pair<K, std::string>> expected = {
        {K::Ack, ""},          {K::Packet, "g"},         {K::Nack, ""},      {K::Interrupt, ""},
        {K::Packet, "X0,1:}"}, {K::BadChecksum, "m0,4"}, {K::Oversized, ""}, {K::Packet, "?"},
    };
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].kind, expected[i].first) << i;
        EXPECT_EQ(frames[i].payload, expected[i].second) << i;
    }
    std::string exact(kGdbPacketSize, 'a');
    unsigned sum = 0;
    for (char c : exact) sum += static_cast<unsigned char>(c);
    const auto at_the_size = frames_of("$" + exact + "#" + hex_byte(sum));
    ASSERT_EQ(at_the_size.size(), 1u);
    EXPECT_EQ(at_the_size[0].kind, GdbFramer::Kind::Packet) << "a packet of exactly PacketSize is taken";
}

TEST(GdbArguments, HexNumbersAndRanges) {
    EXPECT_EQ(parse_hex("a1b2c3"), 0xa1b2c3u);
    EXPECT_FALSE(parse_hex(""));
    EXPECT_FALSE(parse_hex("123456789")) << "more than 32 bits";
    EXPECT_FALSE(parse_hex("12g"));
    EXPECT_EQ(parse_hex_le("78563412"), 0x12345678u);
    EXPECT_FALSE(parse_hex_le("7856341"));
    std::uint32_t a = 0, n = 0;
    EXPECT_TRUE(parse_range("a1b2c3,4", a, n));
    EXPECT_EQ(a, 0xa1b2c3u);
    EXPECT_EQ(n, 4u);
    EXPECT_FALSE(parse_range("a1b2c3", a, n));
    EXPECT_FALSE(parse_range(",4", a, n));
}

}  // namespace

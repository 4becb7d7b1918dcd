// The remote debugging protocol's framing and argument syntax, apart from any socket: what
// the GDB stub reads from its connection goes through here byte by byte, so that nothing the
// debugger (or anyone on the port) sends is buffered past the packet size the stub advertises.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace emu {

// The largest packet the stub takes (its qSupported PacketSize), escapes included.
inline constexpr std::size_t kGdbPacketSize = 0x4000;

class GdbFramer {
public:
    enum class Kind {
        Packet,       // a whole $DATA#CS with a right checksum: its payload, escapes undone
        BadChecksum,  // a whole packet whose checksum is wrong: asked again ('-') unless acks are off
        Oversized,    // a packet longer than kGdbPacketSize, skipped to its end unread
        Interrupt,    // the lone 0x03 between packets
        Ack,          // '+'
        Nack,         // '-'
    };
    struct Frame {
        Kind kind;
        std::string payload;
    };
    // Takes the next byte of the stream; the frame it completes, if any.
    std::optional<Frame> take(std::uint8_t byte);

private:
    enum class State { Between, Body, FirstDigit, SecondDigit } state_ = State::Between;
    std::string body_;
    std::size_t length_ = 0;
    unsigned sum_ = 0;
    int first_digit_ = 0;
};

std::string hex_byte(unsigned value);
std::string hex_word_le(std::uint32_t value);
int hex_digit(char c);
// Up to 8 hex digits.
std::optional<std::uint32_t> parse_hex(const std::string& text);
// A 32-bit register value as the protocol sends one, least significant byte first.
std::optional<std::uint32_t> parse_hex_le(const std::string& text);
// "ADDR,LEN" (and what follows a ':' or nothing).
bool parse_range(const std::string& text, std::uint32_t& address, std::uint32_t& length);

}  // namespace emu

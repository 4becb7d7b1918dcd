#include "front/debugger/gdb_packets.hpp"

#include <cstdio>

namespace emu {

std::optional<GdbFramer::Frame> GdbFramer::take(std::uint8_t byte) {
    switch (state_) {
        case State::Between:
            if (byte == 0x03) return Frame{Kind::Interrupt, {}};
            if (byte == '+') return Frame{Kind::Ack, {}};
            if (byte == '-') return Frame{Kind::Nack, {}};
            if (byte == '$') {
                state_ = State::Body;
                body_.clear();
                length_ = 0;
                sum_ = 0;
            }
            return std::nullopt;  // noise between packets
        case State::Body:
            if (byte == '#') {
                state_ = State::FirstDigit;
                return std::nullopt;
            }
            sum_ += byte;
            // Past the size the stub advertises the packet is counted to its end, not kept.
            if (++length_ <= kGdbPacketSize) body_.push_back(static_cast<char>(byte));
            return std::nullopt;
        case State::FirstDigit:
            first_digit_ = hex_digit(static_cast<char>(byte));
            state_ = State::SecondDigit;
            return std::nullopt;
        case State::SecondDigit: {
            state_ = State::Between;
            const int second = hex_digit(static_cast<char>(byte));
            if (length_ > kGdbPacketSize) {
                body_.clear();
                body_.shrink_to_fit();
                return Frame{Kind::Oversized, {}};
            }
            const bool good =
                first_digit_ >= 0 && second >= 0 && static_cast<unsigned>(first_digit_ * 16 + second) == (sum_ & 0xFF);
            Frame frame{good ? Kind::Packet : Kind::BadChecksum, {}};
            for (std::size_t i = 0; i < body_.size(); ++i) {
                if (body_[i] == '}' && i + 1 < body_.size())
                    frame.payload.push_back(static_cast<char>(body_[++i] ^ 0x20));
                else frame.payload.push_back(body_[i]);
            }
            return frame;
        }
    }
    return std::nullopt;
}

std::string hex_byte(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

std::string hex_word_le(std::uint32_t value) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += hex_byte(value >> (8 * i));
    return s;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> parse_hex(const std::string& text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return value;
}

std::optional<std::uint32_t> parse_hex_le(const std::string& text) {
    if (text.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        auto byte = parse_hex(text.substr(static_cast<std::size_t>(2 * i), 2));
        if (!byte) return std::nullopt;
        value = value << 8 | *byte;
    }
    return value;
}

// "ADDR,LEN" (and what follows a ':' or nothing).
bool parse_range(const std::string& text, std::uint32_t& address, std::uint32_t& length) {
    auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    auto a = parse_hex(text.substr(0, comma));
    auto n = parse_hex(text.substr(comma + 1));
    if (!a || !n) return false;
    address = *a;
    length = *n;
    return true;
}

}  // namespace emu

// The telnet protocol on the TCP console, as far as a line console needs it.
//
// The console never starts a negotiation, so a raw client (nc) gets nothing but the board's
// bytes; a telnet client connecting to a port other than 23 starts none either and stays in
// its line mode: it edits and echoes the line locally and sends it whole at Enter, which is
// what a console that does not echo needs. A client that does negotiate is answered: BINARY
// is agreed both ways (the console's bytes are 8-bit), the client may suppress go-aheads, and
// every other option is refused, ECHO and SUPPRESS-GO-AHEAD on the console's side included
// (the console does not echo, and the client keeps its line mode). Each answer is sent once,
// only when the option's state changes, so two sides that refuse never loop.
//
// Enter reaches the console as its line feed: CR LF, CR NUL and a lone CR all become LF.
#pragma once

#include <array>
#include <string>

namespace emu {

class TelnetSession {
public:
    // The data for the console in what the client sent; the protocol's answers it is owed are
    // appended to `replies`. Commands and line ends may be split across calls.
    std::string feed(const std::string& bytes, std::string& replies);
    // The client has spoken telnet: a 0xFF data byte to it must then be sent doubled.
    bool telnet() const { return telnet_; }

    static constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
    static constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;

private:
    void negotiate(unsigned char verb, unsigned char option, std::string& replies);

    enum class State { Data, Command, Option, Subnegotiation, SubnegotiationCommand } state_ = State::Data;
    unsigned char verb_ = 0;
    bool after_cr_ = false;
    bool telnet_ = false;
    std::array<bool, 256> ours_{}, theirs_{};  // options in force on the console's and the client's side
};

}  // namespace emu

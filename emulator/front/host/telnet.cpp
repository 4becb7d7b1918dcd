/*
 * Separates a client's byte stream into console data and telnet commands, one byte at a time.
 * feed() runs a state machine whose state outlives the call, so a command cut between two reads
 * resumes where it stopped. Completed option requests go to negotiate(), which updates the
 * per-side option tables and appends any answer to the caller's replies.
 */
#include "front/host/telnet.hpp"

namespace emu {
namespace {

bool we_support(unsigned char option) { return option == TelnetSession::kBinary; }
bool they_may(unsigned char option) {
    return option == TelnetSession::kBinary || option == TelnetSession::kSuppressGoAhead;
}

void send(std::string& replies, unsigned char verb, unsigned char option) {
    replies += static_cast<char>(TelnetSession::kIac);
    replies += static_cast<char>(verb);
    replies += static_cast<char>(option);
}

}  // namespace

void TelnetSession::negotiate(unsigned char verb, unsigned char option, std::string& replies) {
    switch (verb) {
        case kDo:
            // A refusal leaves the tables untouched, so a repeated request is refused again, while
            // repeating an agreed one gets no answer.
            if (!we_support(option)) send(replies, kWont, option);
            else if (!ours_[option]) {
                ours_[option] = true;
                send(replies, kWill, option);
            }
            break;
        case kDont:
            if (ours_[option]) {
                ours_[option] = false;
                send(replies, kWont, option);
            }
            break;
        case kWill:
            if (!they_may(option)) send(replies, kDont, option);
            else if (!theirs_[option]) {
                theirs_[option] = true;
                send(replies, kDo, option);
            }
            break;
        case kWont:
            if (theirs_[option]) {
                theirs_[option] = false;
                send(replies, kDont, option);
            }
            break;
    }
}

std::string TelnetSession::feed(const std::string& bytes, std::string& replies) {
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (state_) {
            case State::Data:
                if (c == kIac) {
                    // One IAC is enough, and the flag holds until the session object is replaced.
                    telnet_ = true;
                    state_ = State::Command;
                    break;
                }
                if (after_cr_) {
                    after_cr_ = false;
                    if (c == '\n' || c == '\0') break;  // the rest of a CR LF or CR NUL
                }
                if (c == '\r') {
                    // The line feed goes out at once, without waiting for the byte after CR: "a CR
                    // LF b" yields "a LF b", even when split after the CR.
                    out += '\n';
                    after_cr_ = true;
                } else {
                    out += ch;
                }
                break;
            case State::Command:
                after_cr_ = false;
                if (c == kIac) {
                    // IAC IAC is an escaped 0xFF: one data byte comes out.
                    out += ch;
                    state_ = State::Data;
                } else if (c >= kWill && c <= kDont) {
                    // 251 to 254 are WILL, WONT, DO and DONT, whose option byte follows.
                    verb_ = c;
                    state_ = State::Option;
                } else if (c == kSb) state_ = State::Subnegotiation;
                else state_ = State::Data;  // a two-byte command (NOP, AYT, ...): nothing to do
                break;
            case State::Option:
                negotiate(verb_, c, replies);
                state_ = State::Data;
                break;
            case State::Subnegotiation:
                if (c == kIac) state_ = State::SubnegotiationCommand;
                break;
            // Only IAC SE ends the block; its contents are discarded, including an escaped IAC
            // IAC.
            case State::SubnegotiationCommand: state_ = c == kSe ? State::Data : State::Subnegotiation; break;
        }
    }
    return out;
}

}  // namespace emu

#include "front/control/json_stream.hpp"

namespace emu {
namespace {

bool blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Bytes that cut a request: control characters other than the blanks, and bytes that UTF-8
// never uses (0xC0, 0xC1, 0xF5 to 0xFF), 0xFF among them.
bool cuts(unsigned char c) { return (c < 0x20 && !blank(c)) || c == 0x7F || c == 0xC0 || c == 0xC1 || c >= 0xF5; }

}  // namespace

JsonStream::Piece JsonStream::take() {
    Piece piece = std::move(ready_.front());
    ready_.pop_front();
    return piece;
}

void JsonStream::start_over() {
    state_ = State::Between;
    value_.clear();
    size_ = 0;
    depth_ = 0;
    skipping_ = false;
}

void JsonStream::refuse(std::string why, State skipping) {
    if (!skipping_) ready_.push_back({Piece::Refused, std::move(why)});
    value_.clear();
    value_.shrink_to_fit();
    skipping_ = true;
    state_ = skipping;
}

void JsonStream::feed(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (state_ == State::Between) {
            if (blank(c) || cuts(c)) continue;  // a cut with nothing under way has nothing to refuse
            start_over();
            state_ = c == '{' || c == '[' ? State::Value : State::Junk;
            depth_ = state_ == State::Value ? 1 : 0;
            value_.push_back(byte);
            size_ = 1;
            continue;
        }
        if (state_ == State::Junk) {
            // What is no request ends with its line, or where an object starts (the rest of a
            // request that a cut left, followed by the next one).
            if (c == '\n' || c == '{') {
                if (!skipping_)
                    ready_.push_back({Piece::Refused,
                                      "a request is a JSON object: {\"execute\": COMMAND, "
                                      "\"arguments\": {...}}"});
                start_over();
                if (c == '{') {
                    state_ = State::Value;
                    depth_ = 1;
                    value_.push_back(byte);
                    size_ = 1;
                }
            } else if (++size_ > kSizeLimit) {
                refuse("the request is longer than " + std::to_string(kSizeLimit) + " bytes: it was skipped to its end",
                       State::Junk);
            }
            continue;
        }
        if (cuts(c)) {
            if (!skipping_)
                ready_.push_back({Piece::Refused,
                                  "a control character cut the request short: it was dropped, and "
                                  "the next request starts afresh"});
            start_over();
            continue;
        }
        if (!skipping_) value_.push_back(byte);
        if (++size_ > kSizeLimit && !skipping_)
            refuse("the request is longer than " + std::to_string(kSizeLimit) + " bytes: it was skipped to its end",
                   state_);
        switch (state_) {
            case State::String:
                if (c == '\\') state_ = State::Escape;
                else if (c == '"') state_ = State::Value;
                break;
            case State::Escape: state_ = State::String; break;
            default:
                if (c == '"') state_ = State::String;
                else if (c == '{' || c == '[') {
                    if (++depth_ > kDepthLimit && !skipping_)
                        refuse("the request nests deeper than " + std::to_string(kDepthLimit) +
                                   " objects and arrays: it was skipped to its end",
                               State::Value);
                } else if (c == '}' || c == ']') {
                    if (--depth_ == 0) {
                        if (!skipping_) ready_.push_back({Piece::Value, std::move(value_)});
                        start_over();
                    }
                }
                break;
        }
    }
}

}  // namespace emu

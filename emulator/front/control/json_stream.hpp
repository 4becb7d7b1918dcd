// The control socket's input as QEMU's machine protocol frames it: a stream of JSON values,
// one request each, with no other separator than the values' own ends (a client may send two
// on one line, or one over several). What a client can make the emulator hold is bounded
// here, before anything is parsed: a value longer than kSizeLimit bytes or nested deeper than
// kDepthLimit is refused as soon as it is seen to be so, and the rest of it is skipped without
// being kept. A control character outside a string (other than tab, CR and LF), or a byte that
// no JSON text holds, refuses what was under way and starts afresh: the protocol's way for a
// client to bring the reader back to a known state after sending something incomplete.
// Between values, what is neither blank nor the start of an object or an array (a line of
// words typed by hand) is one refused piece, up to the end of its line or the next object.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace emu {

class JsonStream {
public:
    static constexpr std::size_t kSizeLimit = 1 << 20;
    static constexpr int kDepthLimit = 32;

    struct Piece {
        enum Kind { Value, Refused } kind;
        std::string text;  // a Value's bytes; a Refused piece's reason
    };

    void feed(std::string_view bytes);
    bool empty() const { return ready_.empty(); }
    // The oldest piece completed so far; only when !empty().
    Piece take();
    // Bytes of a value still under way (or being skipped).
    bool midway() const { return state_ != State::Between; }

private:
    enum class State { Between, Value, String, Escape, Junk };
    void refuse(std::string why, State skipping);
    void start_over();

    State state_ = State::Between;
    std::string value_;
    std::size_t size_ = 0;  // of the piece under way, kept or not
    int depth_ = 0;
    bool skipping_ = false;  // the piece was refused: its rest is read, not kept
    std::deque<Piece> ready_;
};

}  // namespace emu

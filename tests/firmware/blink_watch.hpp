// The boot program's blink code as the board's LEDs show it: from the moment the right LED
// lights, each lit and dark edge of the left one, and whether the right one stays lit. Each
// round flashes the left LED the code's number of times, 0.25 s lit and 0.25 s dark, then it
// stays dark for 1.5 s.
#pragma once

#include "board/board.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace boardtest {

class BlinkWatch {
public:
    explicit BlinkWatch(emu::Board& board)
        : board_(board), listener_(board.ports.data_written.listen([this](emu::Port, std::uint32_t) { seen(); })) {}
    BlinkWatch(const BlinkWatch&) = delete;
    BlinkWatch& operator=(const BlinkWatch&) = delete;

    // Lit and dark edges of the left LED, in turn.
    const std::vector<emu::Time>& edges() const { return edges_; }
    bool right_always() const { return right_always_; }
    // When each flash began.
    std::vector<emu::Time> flashes() const {
        std::vector<emu::Time> f;
        for (std::size_t i = 0; i + 1 < edges_.size(); i += 2) f.push_back(edges_[i]);
        return f;
    }
    // The flashes of the first round, once the next round has begun.
    std::optional<unsigned> code() const {
        const std::vector<emu::Time> f = flashes();
        for (std::size_t i = 1; i < f.size(); ++i)
            if (f[i] - f[i - 1] > emu::kTicksPerSecond) return static_cast<unsigned>(i);
        return std::nullopt;
    }

private:
    void seen() {
        if (!started_ && !board_.leds.right()) return;
        started_ = true;
        right_always_ = right_always_ && board_.leds.right();
        if (board_.leds.left() && edges_.size() % 2 == 0) edges_.push_back(board_.now());
        if (!board_.leds.left() && edges_.size() % 2 == 1) edges_.push_back(board_.now());
    }
    emu::Board& board_;
    std::vector<emu::Time> edges_;
    bool right_always_ = true, started_ = false;
    emu::Connection listener_;  // last: it goes first
};

}  // namespace boardtest

#include "front/app/board_setup.hpp"

#include <stdexcept>

namespace emu {

std::unique_ptr<Board> load_board(const BoardSetup& setup) {
    auto board = std::make_unique<Board>(setup.options);
    if (setup.options.start == Start::Reset) {
        board->load_flash(setup.flash);
        if (setup.image) board->use_symbols(*setup.image);
        return board;
    }
    if (!setup.image) throw std::runtime_error("a direct start needs the kiosk's image");
    try {
        board->load(*setup.image);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error((setup.image_file.empty() ? "" : setup.image_file + ": ") + e.what());
    }
    for (const MemoryImage& m : setup.media) load_memory_image(*board, m);
    return board;
}

void reset_board(std::unique_ptr<Board>& board, const BoardSetup& setup) {
    const RtcCounters counters = board->rtc.counters();
    // The clock keeps the last carry it made; the seconds carry once a second from there.
    Time next = board->rtc.next_carry();
    if (next <= board->now()) next += ((board->now() - next) / kTicksPerSecond + 1) * kTicksPerSecond;
    const Time next_carry_in = next - board->now();
    // The old board goes first: each board's processor keeps a translation cache that grows to
    // about 1 GiB, and a reset must not need the memory of two.
    board.reset();
    board = load_board(setup);
    board->rtc.set_counters(counters);
    board->rtc.set_next_carry(board->now() + next_carry_in);
    board->boot();
}

}  // namespace emu

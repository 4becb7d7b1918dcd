#include "front/board_setup.hpp"

namespace emu {

std::unique_ptr<Board> load_board(const BoardSetup& setup) {
    auto board = std::make_unique<Board>(setup.options);
    board->load(setup.image);
    for (const MemoryImage& m : setup.media) load_memory_image(*board, m);
    return board;
}

std::unique_ptr<Board> reset_board(const Board& old, const BoardSetup& setup) {
    std::unique_ptr<Board> fresh = load_board(setup);
    fresh->rtc.set_counters(old.rtc.counters());
    // The clock keeps the last carry it made; the seconds carry once a second from there.
    Time next = old.rtc.next_carry();
    if (next <= old.now()) next += ((old.now() - next) / kTicksPerSecond + 1) * kTicksPerSecond;
    fresh->rtc.set_next_carry(fresh->now() + (next - old.now()));
    fresh->boot();
    return fresh;
}

}  // namespace emu

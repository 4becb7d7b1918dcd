#include "front/debugger/execution_history.hpp"

#include "front/debugger/debugger_access.hpp"

#include <algorithm>

namespace emu {

void ExecutionHistory::attach(Board& board) {
    detach();
    board_ = &board;
    keypad_tap_ = board.keypad.input.connect([this](Keypad::Input in) {
        log([in](Board& b) {
            if (in.bounce) b.keypad.bounce(in.key, in.bounce);
            else if (in.down) b.keypad.press(in.key);
            else b.keypad.release(in.key);
        });
    });
    uart_tap_ = board.uart0.sent_to_board.connect(
        [this](const std::string& bytes) { log([bytes](Board& b) { b.uart0.send_to_board(bytes); }); });
}

void ExecutionHistory::detach() {
    if (!board_) return;
    board_->keypad.input.disconnect(keypad_tap_);
    board_->uart0.sent_to_board.disconnect(uart_tap_);
    board_ = nullptr;
    clear();
}

void ExecutionHistory::clear() {
    checkpoints_.clear();
    inputs_.clear();
    present_.reset();
}

RunPosition ExecutionHistory::now() const { return {board_->cpu.instructions(), board_->now()}; }

std::vector<std::uint8_t> ExecutionHistory::save() const {
    StateArchive archive;
    board_->state(archive);
    return archive.bytes();
}

void ExecutionHistory::restore(const std::vector<std::uint8_t>& state) {
    StateArchive archive(state);
    board_->state(archive);
    archive.expect_end();
}

void ExecutionHistory::tick() {
    if (!board_ || replaying_ || present_) return;
    const RunPosition here = now();
    if (!checkpoints_.empty() && here.time - checkpoints_.back().at.time < kInterval) return;
    checkpoints_.push_back({here, save()});
    if (checkpoints_.size() > kCheckpoints) {
        checkpoints_.pop_front();
        while (!inputs_.empty() && inputs_.front().at <= checkpoints_.front().at) inputs_.pop_front();
    }
}

void ExecutionHistory::log(std::function<void(Board&)> apply) {
    if (replaying_ || checkpoints_.empty()) return;
    // An input given in the past makes another future: the one that was lived is gone.
    if (present_) {
        const RunPosition here = now();
        std::erase_if(checkpoints_, [&](const Checkpoint& c) { return c.at > here; });
        std::erase_if(inputs_, [&](const Input& i) { return i.at > here; });
        present_.reset();
    }
    inputs_.push_back({now(), std::move(apply)});
}

void ExecutionHistory::memory_written(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    log([address, bytes](Board& b) { write_debugger_memory(b, address, bytes); });
}

void ExecutionHistory::register_written(unsigned n, std::uint32_t value) {
    log([n, value](Board& b) { write_debugger_register(b, n, value); });
}

void ExecutionHistory::quiet(bool on) {
    board_->uart0.transmitted.set_quiet(on);
    board_->uart1.transmitted.set_quiet(on);
    board_->codec.set_output_quiet(on);
    board_->keypad.input.set_quiet(on);
    board_->uart0.sent_to_board.set_quiet(on);
    board_->cpu.raised.set_quiet(on);
    board_->debugger_wrote_memory.set_quiet(on);
    board_->debugger_wrote_register.set_quiet(on);
}

void ExecutionHistory::stopped_while_replaying(const std::string& reply) {
    stops_.push_back({now(), reply});
    if (hold_at_ && stops_.size() == hold_at_) {
        held_ = true;
        board_->cpu.hold_here();
    }
}

// The board's run loop (Board::run_until) again, with stops where the logged inputs were given:
// the run between two stops is the one the live run made, so the same inputs at the same
// places give the same run.
bool ExecutionHistory::replay_to(RunPosition target, std::size_t hold) {
    Board& b = *board_;
    replaying_ = true;
    quiet(true);
    stops_.clear();
    hold_at_ = hold;
    held_ = false;
    // The inputs at the start are in the state already (a checkpoint is taken after them).
    auto next = std::upper_bound(inputs_.begin(), inputs_.end(), now(),
                                 [](const RunPosition& p, const Input& i) { return p < i.at; });
    for (;;) {
        b.scheduler.run_due();
        while (next != inputs_.end() && next->at <= now()) (next++)->apply(b);
        const RunPosition here = now();
        if (here >= target) break;
        RunPosition stop = target;
        if (next != inputs_.end() && next->at < stop) stop = next->at;
        if (b.clock.idle() || (b.cpu.pc() == kHaltAddress && !b.cpu.exception_pending())) {
            const Time until = std::min(stop.instructions == here.instructions ? stop.time : kNever, b.scheduler.next_due());
            if (until == kNever || until <= here.time) break;  // nothing will wake the processor
            b.scheduler.advance_to(until);
            continue;
        }
        if (stop.instructions <= here.instructions) break;  // the run went otherwise than it did
        b.cpu.stop_at_instruction(stop.instructions);
        const StopReason r = b.cpu.run(kEndOfTime);
        b.cpu.stop_at_instruction(0);
        if (held_ || r == StopReason::Halted || r == StopReason::BusError) break;
    }
    quiet(false);
    replaying_ = false;
    return held_;
}

void ExecutionHistory::enter_past() {
    if (!present_) present_ = Checkpoint{now(), save()};
}

void ExecutionHistory::back_to_present() {
    restore(present_->state);
    present_.reset();
}

bool ExecutionHistory::step_back() {
    const RunPosition here = now();
    if (checkpoints_.empty() || here <= checkpoints_.front().at) return false;
    enter_past();
    const RunPosition target{here.instructions - 1, 0};
    auto from = std::find_if(checkpoints_.rbegin(), checkpoints_.rend(), [&](const Checkpoint& c) { return c.at < target; });
    if (from == checkpoints_.rend()) {  // the instruction before the oldest checkpoint is not kept
        restore(checkpoints_.front().state);
        return false;
    }
    restore(from->state);
    replay_to(target);
    return true;
}

std::optional<std::string> ExecutionHistory::continue_back() {
    if (checkpoints_.empty()) return std::nullopt;
    enter_past();
    RunPosition bound = now();
    for (auto c = checkpoints_.rbegin(); c != checkpoints_.rend(); ++c) {
        if (c->at >= bound) continue;
        restore(c->state);
        replay_to(bound);
        std::size_t last = 0;
        for (std::size_t i = 0; i < stops_.size(); ++i)
            if (stops_[i].first < bound) last = i + 1;
        if (last) {
            restore(c->state);
            replay_to(bound, last);
            return stops_.back().second;
        }
        bound = c->at;
    }
    restore(checkpoints_.front().state);
    return std::nullopt;
}

void ExecutionHistory::step_forward() {
    const RunPosition here = now();
    if (here.instructions + 1 >= present_->at.instructions) return back_to_present();
    replay_to({here.instructions + 1, 0});
}

std::optional<std::string> ExecutionHistory::continue_forward() {
    const RunPosition here = now();
    if (replay_to(present_->at, 1) && now() > here && now() < present_->at) return stops_.back().second;
    back_to_present();
    return std::nullopt;
}

}  // namespace emu

#include "front/debugger/execution_history.hpp"

#include "front/debugger/debugger_access.hpp"

#include <algorithm>
#include <cstring>

namespace emu {
namespace {

// Checkpoints are kept in pages of this size, each shared with the checkpoint before where it
// is the same: most of the board's memory is the image and the memory images, which the run
// does not change.
constexpr std::size_t kPage = 4096;

}  // namespace

void ExecutionHistory::attach(Board& board) {
    detach();
    board_ = &board;
    keypad_tap_ = board.keypad.input.listen([this](Keypad::Input in) {
        log(
            [in](Board& b) {
                if (in.bounce) b.keypad.bounce(in.key, in.bounce);
                else if (in.down) b.keypad.press(in.key);
                else b.keypad.release(in.key);
            },
            sizeof in);
    });
    uart_tap_ = board.uart0.sent_to_board.listen(
        [this](const std::string& bytes) { log([bytes](Board& b) { b.uart0.send_to_board(bytes); }, bytes.size()); });
}

void ExecutionHistory::detach() {
    if (!board_) return;
    keypad_tap_.reset();
    uart_tap_.reset();
    board_ = nullptr;
    clear();
}

void ExecutionHistory::clear() {
    checkpoints_.clear();
    inputs_.clear();
    input_bytes_ = 0;
    present_.reset();
    standing_input_.reset();
}

RunPosition ExecutionHistory::now() const { return {board_->cpu.instructions(), board_->now()}; }

ExecutionHistory::State ExecutionHistory::save(const State* like) const {
    StateArchive archive;
    board_->state(archive);
    const std::vector<std::uint8_t>& bytes = archive.bytes();
    State state;
    state.size = bytes.size();
    state.resumption = board_->cpu.resumption();
    const bool comparable = like && like->size == bytes.size();
    for (std::size_t at = 0, i = 0; at < bytes.size(); at += kPage, ++i) {
        const std::size_t length = std::min(kPage, bytes.size() - at);
        if (comparable && std::memcmp(like->pages[i]->data(), bytes.data() + at, length) == 0)
            state.pages.push_back(like->pages[i]);
        else
            state.pages.push_back(
                std::make_shared<const std::vector<std::uint8_t>>(bytes.begin() + at, bytes.begin() + at + length));
    }
    return state;
}

void ExecutionHistory::restore(const State& state) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(state.size);
    for (const auto& page : state.pages) bytes.insert(bytes.end(), page->begin(), page->end());
    StateArchive archive(bytes);
    board_->state(archive);
    archive.expect_end();
    board_->cpu.resume_as(state.resumption);
}

void ExecutionHistory::tick() {
    if (!board_ || running_ || present_) return;
    const RunPosition here = now();
    if (!checkpoints_.empty() && here.time - checkpoints_.back().at.time < kInterval) return;
    checkpoint_now();
}

void ExecutionHistory::checkpoint_now() {
    const RunPosition here = now();
    if (!checkpoints_.empty() && checkpoints_.back().at == here)
        checkpoints_.pop_back();  // taken again, with the inputs since
    checkpoints_.push_back({here, save(checkpoints_.empty() ? nullptr : &checkpoints_.back().state), next_input_});
    if (checkpoints_.size() > kCheckpoints) drop_checkpoints_before(checkpoints_.size() - kCheckpoints);
}

// The inputs given before the oldest checkpoint kept are in its state.
void ExecutionHistory::drop_checkpoints_before(std::size_t n) {
    checkpoints_.erase(checkpoints_.begin(), checkpoints_.begin() + static_cast<std::ptrdiff_t>(n));
    while (!inputs_.empty() && inputs_.front().number < checkpoints_.front().next_input) {
        input_bytes_ -= inputs_.front().bytes;
        inputs_.pop_front();
    }
}

void ExecutionHistory::log(std::function<void(Board&)> apply, std::size_t bytes) {
    if (running_ || checkpoints_.empty()) return;
    // An input given in the past makes another future: the one that was lived is gone.
    if (present_) {
        const RunPosition here = now();
        std::erase_if(checkpoints_, [&](const Checkpoint& c) { return c.at > here; });
        // At a checkpoint put back, the inputs given there after it was taken are of that future too.
        const auto lived = [&](const Input& i) {
            return i.at > here || (standing_input_ && i.number >= *standing_input_);
        };
        while (!inputs_.empty() && lived(inputs_.back())) {
            input_bytes_ -= inputs_.back().bytes;
            inputs_.pop_back();
        }
        present_.reset();
        standing_input_.reset();
    }
    inputs_.push_back({now(), next_input_++, bytes, std::move(apply)});
    input_bytes_ += bytes;
    // What the inputs hold is bounded (a debugger loading files again and again while the
    // board stands still): a checkpoint takes them in, and the history before it goes.
    if (input_bytes_ > kInputBytes) {
        checkpoint_now();
        drop_checkpoints_before(checkpoints_.size() - 1);
    }
}

void ExecutionHistory::memory_written(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    log([address, bytes](Board& b) { write_debugger_memory(b, address, bytes); }, bytes.size());
}

void ExecutionHistory::register_written(unsigned n, std::uint32_t value) {
    log([n, value](Board& b) { write_debugger_register(b, n, value); }, sizeof value);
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
    board_->leds.lit_changed.set_quiet(on);
    board_->segments.latched.set_quiet(on);
    board_->iis.transmit_sample_taken.set_quiet(on);  // the units played
    board_->iis.ran_dry.set_quiet(on);                // the sound's gaps
    board_->iis.gap_ended.set_quiet(on);
    // The reports of the run were made the first time.
    if (on) sink_ = std::exchange(board_->diagnostics.sink, [](const std::string&) {});
    else board_->diagnostics.sink = std::move(sink_);
    // The tools that look inside the run heard it the first time too: a profile counts each
    // instruction once, a trace shows the run as it went.
    if (on) {
        observer_ = board_->cpu.observer();
        if (observer_) board_->observe(&silent_);
    } else if (observer_) {
        board_->observe(std::exchange(observer_, nullptr));
    }
}

void ExecutionHistory::stopped_while_running(Cpu::DebugStop why, const std::string& reply) {
    const bool before = why == Cpu::DebugStop::Watchpoint && !(board_->cpu.cpsr() & kCpsrT);
    last_met_ = Met{now(), before, reply};
    if (last_met_->at < target_) {
        last_before_target_ = met_ + 1;
        before_target_ = *last_met_;
    }
    if (++met_ == hold_at_) {
        held_ = true;
        board_->cpu.hold_here();
    }
}

void ExecutionHistory::poll() {
    if (interrupt_ || !interrupted || !interrupted()) return;
    interrupt_ = true;
    board_->cpu.hold_here();
}

// The board's run loop (Board::run_until) again, with stops where the logged inputs were given.
// Everything the live run did at a place, it did with the events due there run first, then the
// inputs given there, before an interrupt was taken there: so it goes here.
ExecutionHistory::Arrival ExecutionHistory::run_to(RunPosition target, std::size_t hold, bool leave,
                                                   std::optional<std::uint64_t> first_input) {
    Board& b = *board_;
    const bool reliving = present_.has_value();
    running_ = true;
    interrupt_ = false;
    if (reliving) quiet(true);
    target_ = target;
    met_ = 0;
    last_met_.reset();
    last_before_target_ = 0;
    hold_at_ = hold;
    held_ = false;
    // Where a checkpoint was put back, the inputs given at its place after it was taken are still to come.
    if (!first_input) first_input = standing_input_;
    standing_input_.reset();
    auto next = first_input ? std::lower_bound(inputs_.begin(), inputs_.end(), *first_input,
                                               [](const Input& i, std::uint64_t n) { return i.number < n; })
                            : std::upper_bound(inputs_.begin(), inputs_.end(), now(),
                                               [](const RunPosition& p, const Input& i) { return p < i.at; });
    if (leave) b.cpu.leave_breakpoint();
    Arrival::At at = Arrival::At::Target;
    for (;;) {
        if (!b.cpu.inside_block()) b.scheduler.run_due();
        if (next != inputs_.end() && next->at <= now()) {
            while (next != inputs_.end() && next->at <= now()) (next++)->apply(b);
            if (!b.cpu.inside_block()) b.scheduler.run_due();
        }
        const RunPosition here = now();
        if (here >= target) break;
        if (interrupt_ || (interrupted && interrupted())) {
            at = Arrival::At::Interrupted;
            break;
        }
        RunPosition stop = target;
        if (next != inputs_.end() && next->at < stop) stop = next->at;
        if (!b.cpu.inside_block() && (b.clock.idle() || (b.cpu.pc() == kHaltAddress && !b.cpu.exception_pending()))) {
            const Time until =
                std::min(stop.instructions == here.instructions ? stop.time : kNever, b.scheduler.next_due());
            if (until == kNever || until <= here.time) {  // nothing will wake the processor
                at = Arrival::At::Ended;
                break;
            }
            b.scheduler.advance_to(until);
            continue;
        }
        if (stop.instructions <= here.instructions) {  // time was to pass with the processor running
            at = Arrival::At::Ended;
            break;
        }
        b.cpu.stop_at_instruction(stop.instructions);
        const StopReason r = b.cpu.run(kEndOfTime);
        b.cpu.stop_at_instruction(0);
        if (held_) {
            at = Arrival::At::Stop;
            break;
        }
        if (interrupt_) {
            at = Arrival::At::Interrupted;
            break;
        }
        if (r == StopReason::Halted || r == StopReason::BusError) {
            at = Arrival::At::Ended;
            break;
        }
    }
    b.cpu.forget_watch_hit();  // a hit at the target: the move forward from there makes the access
    if (reliving) quiet(false);
    running_ = false;
    Arrival arrival{at};
    if (at == Arrival::At::Stop) arrival.reply = last_met_->reply;
    return arrival;
}

void ExecutionHistory::stand_at(const Checkpoint& c) {
    restore(c.state);
    standing_input_ = c.next_input;
}

ExecutionHistory::Arrival ExecutionHistory::run_from(const Checkpoint& c, RunPosition target, std::size_t hold) {
    restore(c.state);
    return run_to(target, hold, false, c.next_input);
}

void ExecutionHistory::enter_past() {
    if (!present_)
        present_ = Checkpoint{now(), save(checkpoints_.empty() ? nullptr : &checkpoints_.back().state), next_input_};
}

void ExecutionHistory::back_to_present() {
    restore(present_->state);
    present_.reset();
    standing_input_.reset();
}

ExecutionHistory::Arrival ExecutionHistory::step() {
    const RunPosition here = now();
    const RunPosition target{here.instructions + 1, 0};
    Arrival a = run_to(target, 1, true);
    if (present_ && a.at == Arrival::At::Target && target.instructions >= present_->at.instructions) back_to_present();
    return a;
}

ExecutionHistory::Arrival ExecutionHistory::step_back() {
    const RunPosition here = now();
    if (checkpoints_.empty() || here <= checkpoints_.front().at || here.instructions == 0) return {Arrival::At::Oldest};
    return travel_to(here.instructions - 1);
}

ExecutionHistory::Arrival ExecutionHistory::travel_to(std::uint64_t instructions) {
    if (checkpoints_.empty()) return {Arrival::At::Oldest};
    enter_past();
    const State start = save(&present_->state);
    const std::optional<std::uint64_t> standing = standing_input_;
    const RunPosition target{instructions, 0};
    auto from =
        std::find_if(checkpoints_.rbegin(), checkpoints_.rend(), [&](const Checkpoint& c) { return c.at <= target; });
    if (from == checkpoints_.rend()) {  // before the oldest checkpoint: not kept
        stand_at(checkpoints_.front());
        return {Arrival::At::Oldest};
    }
    if (run_from(*from, target).at == Arrival::At::Interrupted) {
        restore(start);
        standing_input_ = standing;
        return {Arrival::At::Interrupted};
    }
    return {Arrival::At::Target};
}

ExecutionHistory::Arrival ExecutionHistory::continue_back(bool points) {
    if (checkpoints_.empty()) return {Arrival::At::Oldest};
    enter_past();
    if (!points) {
        stand_at(checkpoints_.front());
        return {Arrival::At::Oldest};
    }
    const State start = save(&present_->state);
    const std::optional<std::uint64_t> standing = standing_input_;
    RunPosition bound = now();
    for (auto c = checkpoints_.rbegin(); c != checkpoints_.rend(); ++c) {
        if (c->at >= bound) continue;
        if (run_from(*c, bound).at == Arrival::At::Interrupted) {
            restore(start);
            standing_input_ = standing;
            return {Arrival::At::Interrupted};
        }
        const std::size_t last = last_before_target_;
        if (!last) {
            bound = c->at;
            continue;
        }
        const Met stop = before_target_;
        if (run_from(*c, bound, last).at == Arrival::At::Interrupted) {
            restore(start);
            standing_input_ = standing;
            return {Arrival::At::Interrupted};
        }
        // Going backwards, a watchpoint stops as its access is about to be undone: right after
        // the instruction that made it, which the debugger then steps back over.
        if (stop.watch_before) run_to({now().instructions + 1, 0}, 0, true);
        return {Arrival::At::Stop, stop.reply};
    }
    stand_at(checkpoints_.front());
    return {Arrival::At::Oldest};
}

ExecutionHistory::Arrival ExecutionHistory::continue_forward() {
    const RunPosition present = present_->at;
    Arrival a = run_to(present, 1, true);
    if (a.at == Arrival::At::Interrupted || (a.at == Arrival::At::Stop && now() < present)) return a;
    // The run lived again has got where the live one stands, or it parted from it (a fault).
    const bool parted = now() != present;
    back_to_present();
    return {Arrival::At::Present, "", parted};
}

}  // namespace emu

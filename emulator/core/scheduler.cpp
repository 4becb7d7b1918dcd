#include "scheduler.hpp"

#include "state.hpp"

namespace emu {

Scheduler::EventId Scheduler::at(Time when, Callback callback) {
    EventId id = next_id_++;
    callbacks_.emplace(id, std::move(callback));
    queue_.push({when, id});
    if (when < next_due_) next_due_ = when;
    return id;
}

void Scheduler::state(StateArchive& archive) {
    archive(now_, next_id_);
    if (!archive.loading()) return;
    queue_ = {};
    callbacks_.clear();
    next_due_ = kNever;
}

void Scheduler::restore_at(Time when, EventId id, Callback callback) {
    if (id == 0 || id >= next_id_ || callbacks_.count(id))
        throw StateError("the snapshot's pending events are inconsistent");
    callbacks_.emplace(id, std::move(callback));
    queue_.push({when, id});
    if (when < next_due_) next_due_ = when;
}

void Scheduler::cancel(EventId id) {
    if (callbacks_.erase(id)) refresh_next_due();
}

void Scheduler::refresh_next_due() {
    while (!queue_.empty() && !callbacks_.count(queue_.top().id)) queue_.pop();
    next_due_ = queue_.empty() ? kNever : queue_.top().when;
}

void Scheduler::run_until(Time t) {
    while (next_due() <= t) {
        advance_to(next_due());
        run_due();
    }
    advance_to(t);
}

void Scheduler::run_due() {
    for (;;) {
        refresh_next_due();
        if (queue_.empty() || queue_.top().when > now_) return;
        Entry entry = queue_.top();
        queue_.pop();
        auto it = callbacks_.find(entry.id);
        Callback callback = std::move(it->second);
        callbacks_.erase(it);
        event_due_ = entry.when;
        in_event_ = true;
        callback();
        in_event_ = false;
    }
}

}  // namespace emu

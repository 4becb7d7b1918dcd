#include "scheduler.hpp"

#include "state.hpp"

#include <stdexcept>

namespace emu {

std::uint32_t Scheduler::take_slot(bool one_off) {
    std::uint32_t slot;
    if (!free_slots_.empty()) {
        slot = free_slots_.back();
        free_slots_.pop_back();
    } else {
        if (slots_.size() >= (1u << kSlotBits)) throw std::length_error("too many events pending at once");
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].one_off = one_off;
    return slot;
}

void Scheduler::release_slot(std::uint32_t slot) {
    disarm(slot);
    slots_[slot].callback = nullptr;
    free_slots_.push_back(slot);
}

Scheduler::EventId Scheduler::arm(std::uint32_t slot, Time when) {
    const EventId id = next_order_++ << kSlotBits | slot;
    slots_[slot].armed = id;
    queue_.push({when, id});
    if (when < next_due_) next_due_ = when;
    return id;
}

void Scheduler::state(StateArchive& archive) {
    archive(now_, next_order_);
    archive.check(now_ <= kEndOfTime, "a virtual time past the end of the board's time");
    archive.check(next_order_ >= 1 && next_order_ < (EventId{1} << (64 - kSlotBits)),
                  "an order of events out of its range");
    if (!archive.loading()) return;
    queue_ = {};
    for (std::uint32_t slot = 0; slot < slots_.size(); ++slot) {
        const bool armed = slots_[slot].armed != 0;
        slots_[slot].armed = 0;
        if (armed && slots_[slot].one_off) release_slot(slot);
    }
    next_due_ = kNever;
}

void Scheduler::restore_arm(std::uint32_t slot, Time when, EventId order) {
    if (order == 0 || order >= next_order_ || when < now_)
        throw StateError(
            "the snapshot's pending events are inconsistent (one is due before the present, or out of order)");
    const EventId id = order << kSlotBits | slot;
    slots_[slot].armed = id;
    queue_.push({when, id});
    if (when < next_due_) next_due_ = when;
}

// The queue's entry stays behind; it is dropped when it comes to the top.
void Scheduler::disarm(std::uint32_t slot) {
    if (!slots_[slot].armed) return;
    slots_[slot].armed = 0;
    refresh_next_due();
}

Scheduler::EventId Scheduler::at(Time when, Callback callback) {
    const std::uint32_t slot = take_slot(true);
    slots_[slot].callback = std::move(callback);
    return arm(slot, when);
}

void Scheduler::cancel(EventId id) {
    if (!pending(id)) return;
    const std::uint32_t slot = slot_of(id);
    if (slots_[slot].one_off) release_slot(slot);
    else disarm(slot);
}

void Scheduler::refresh_next_due() {
    while (!queue_.empty() && slots_[slot_of(queue_.top().id)].armed != queue_.top().id) queue_.pop();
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
        const Entry entry = queue_.top();
        queue_.pop();
        const std::uint32_t slot = slot_of(entry.id);
        slots_[slot].armed = 0;
        event_due_ = entry.when;
        in_event_ = true;
        // The callback may set its own event again, or schedule others (which may grow the
        // slots): it runs from a copy (a device's captures fit in the copy, so it allocates nothing).
        if (slots_[slot].one_off) {
            Callback callback = std::move(slots_[slot].callback);
            release_slot(slot);
            callback();
        } else {
            Callback callback = slots_[slot].callback;
            callback();
        }
        in_event_ = false;
    }
}

}  // namespace emu

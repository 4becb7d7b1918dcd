// One queue of device events in virtual time. The CPU runs in slices up to the next event;
// devices schedule what their registers set in motion (a byte leaving, a timer expiring).
#pragma once

#include "time.hpp"

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

namespace emu {

class StateArchive;

class Scheduler {
public:
    using Callback = std::function<void()>;
    using EventId = std::uint64_t;

    Time now() const { return now_; }
    // Time moves forward as the CPU executes instructions (advance), and where no processor
    // runs: the board's run loop while the processor sleeps (advance_to), and the device-model
    // tests (run_until).
    void advance_to(Time t) {
        if (t > now_) now_ = t;
    }
    void advance(Time dt) { now_ += dt; }

    // A callback that runs once, at `when`.
    EventId at(Time when, Callback callback);
    EventId after(Time delay, Callback callback) { return at(now_ + delay, std::move(callback)); }
    void cancel(EventId id);
    bool pending(EventId id) const { return id && slots_[slot_of(id)].armed == id; }

    // When the event running now was due: what it models happened then, though the processor's
    // slice may have run up to one block past it. now() outside events.
    Time event_time() const { return in_event_ ? event_due_ : now_; }

    // The earliest pending event, or kNever.
    Time next_due() const { return next_due_; }
    // Runs every event due at or before now, in time order (ties in scheduling order).
    void run_due();
    // Lets time pass to `t` with no processor: each event runs at its own time, in order.
    void run_until(Time t);

    // A snapshot holds virtual time and the numbering of events; loading one drops every
    // pending event, and each model's state schedules its own again (Event::restore).
    void state(StateArchive& archive);

private:
    // An event as a snapshot held it, under its old place in the order, so that events due at
    // the same time run in their old order.
    void restore_arm(std::uint32_t slot, Time when, EventId order);
    friend class Event;
    // Where a callback waits: a device's Event keeps one for its life, so that setting it again
    // (every read of a FIFO's status may) allocates nothing; a one-off callback takes a free one.
    struct Slot {
        EventId armed = 0;  // the id it is scheduled under, 0 while it waits for nothing
        bool one_off = false;
        Callback callback;
    };
    struct Entry {
        Time when;
        EventId id;
        bool operator>(const Entry& other) const { return when != other.when ? when > other.when : id > other.id; }
    };
    // An id is the scheduling order above the slot's number, so ties run in scheduling order.
    static constexpr unsigned kSlotBits = 24;
    static std::uint32_t slot_of(EventId id) { return static_cast<std::uint32_t>(id & ((1u << kSlotBits) - 1)); }
    std::uint32_t take_slot(bool one_off);
    void release_slot(std::uint32_t slot);
    EventId arm(std::uint32_t slot, Time when);
    void disarm(std::uint32_t slot);
    void refresh_next_due();

    Time now_ = 0;
    Time next_due_ = kNever;
    Time event_due_ = 0;
    bool in_event_ = false;
    EventId next_order_ = 1;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_slots_;
};

// A device's single pending event of one kind (a timer's expiry, the next UART byte): setting it
// again replaces the previous one.
class Event {
public:
    explicit Event(Scheduler& scheduler) : scheduler_(scheduler), slot_(scheduler.take_slot(false)) {}
    ~Event() { scheduler_.release_slot(slot_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void at(Time when, Scheduler::Callback callback) {
        scheduler_.disarm(slot_);
        scheduler_.slots_[slot_].callback = std::move(callback);
        when_ = when;
        scheduler_.arm(slot_, when);
    }
    void after(Time delay, Scheduler::Callback callback) { at(scheduler_.now() + delay, std::move(callback)); }
    void cancel() { scheduler_.disarm(slot_); }
    bool pending() const { return scheduler_.slots_[slot_].armed != 0; }
    Time when() const { return when_; }
    // Its place in the order of events due at the same time while pending, for a snapshot.
    Scheduler::EventId order() const { return scheduler_.slots_[slot_].armed >> Scheduler::kSlotBits; }
    // From a snapshot, after the scheduler dropped every event (Scheduler::state).
    void restore(bool pending, Time when, Scheduler::EventId order, Scheduler::Callback callback) {
        scheduler_.slots_[slot_].callback = std::move(callback);
        when_ = when;
        if (pending) scheduler_.restore_arm(slot_, when, order);
    }

private:
    Scheduler& scheduler_;
    std::uint32_t slot_;
    Time when_ = 0;
};

}  // namespace emu

// One queue of device events in virtual time. The CPU runs in slices up to the next event;
// devices schedule what their registers set in motion (a byte leaving, a timer expiring).
#pragma once

#include "time.hpp"

#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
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
    void advance_to(Time t) { if (t > now_) now_ = t; }
    void advance(Time dt) { now_ += dt; }

    EventId at(Time when, Callback callback);
    EventId after(Time delay, Callback callback) { return at(now_ + delay, std::move(callback)); }
    void cancel(EventId id);
    bool pending(EventId id) const { return callbacks_.count(id) != 0; }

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
    // An event as a snapshot held it, under its old number, so that events due at the same time
    // run in their old order.
    void restore_at(Time when, EventId id, Callback callback);

private:
    struct Entry {
        Time when;
        EventId id;
        bool operator>(const Entry& other) const {
            return when != other.when ? when > other.when : id > other.id;
        }
    };
    void refresh_next_due();

    Time now_ = 0;
    Time next_due_ = kNever;
    Time event_due_ = 0;
    bool in_event_ = false;
    EventId next_id_ = 1;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue_;
    std::unordered_map<EventId, Callback> callbacks_;
};

// A device's single pending event of one kind (a timer's expiry, the next UART byte): setting it
// again replaces the previous one.
class Event {
public:
    explicit Event(Scheduler& scheduler) : scheduler_(scheduler) {}
    ~Event() { cancel(); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void at(Time when, Scheduler::Callback callback) {
        cancel();
        when_ = when;
        id_ = scheduler_.at(when, [this, cb = std::move(callback)] { id_ = 0; cb(); });
    }
    void after(Time delay, Scheduler::Callback callback) { at(scheduler_.now() + delay, std::move(callback)); }
    void cancel() { if (id_) { scheduler_.cancel(id_); id_ = 0; } }
    bool pending() const { return id_ != 0; }
    Time when() const { return when_; }
    Scheduler::EventId id() const { return id_; }
    // From a snapshot, after the scheduler dropped every event (Scheduler::state): the number
    // the event held is forgotten, not cancelled, as it may now be another event's.
    void restore(bool pending, Time when, Scheduler::EventId id, Scheduler::Callback callback) {
        id_ = 0;
        when_ = when;
        if (!pending) return;
        scheduler_.restore_at(when, id, [this, cb = std::move(callback)] { id_ = 0; cb(); });
        id_ = id;
    }

private:
    Scheduler& scheduler_;
    Scheduler::EventId id_ = 0;
    Time when_ = 0;
};

}  // namespace emu

// PWM timers 0..5: prescalers, dividers, count and compare buffers, manual update, auto-reload,
// start and stop, the count observation registers and the expiry interrupts, in virtual time.
//
// A timer clock is mclk / (prescaler + 1) / 2^(code + 1); prescaler 0 serves timers 0 and 1,
// prescaler 1 timers 2 and 3, prescaler 2 (TCFG0 bits 23..16) timers 4 and 5. A started timer
// counts down from the count its manual update or last reload loaded; reaching 0 is an expiry:
// it raises the timer's interrupt request and, with
// auto-reload, loads the count buffer again, so a period is TCNTB timer clocks. Without
// auto-reload it stops and reads 0. A count of 0 expires at the next timer clock.
//
// The count is worked out from virtual time when it is read; the scheduler only sees the
// expiries, where an interrupt is raised or the counter reloads. Divider codes above 4 select
// the external TCLK inputs, which nothing drives on this board: such a timer does not count, and
// neither does any timer while the block's clock is gated off.
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/hook.hpp"
#include "core/scheduler.hpp"
#include "soc/clock_power.hpp"

#include <array>
#include <cstdint>

namespace emu {

class PwmTimers final : public Device {
public:
    static constexpr unsigned kTimers = 6;

    PwmTimers(Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics);

    // TCNTOn: the count now.
    std::uint32_t count(unsigned timer) const;
    bool running(unsigned timer) const { return timers_[timer].running; }
    // The TOUTn level: high from the count reaching the compare value until the reload (low
    // again), inverted by the TCON inverter bit. Timer 5 has no output.
    bool output(unsigned timer) const;
    // Period of one timer clock of `timer` in virtual time, 0 while it cannot count.
    Time clock_period(unsigned timer) const;
    std::uint64_t expiries(unsigned timer) const { return timers_[timer].expiries; }
    // The timer clocks follow the processor clock.
    void clock_changed();

    // Timer n's count reached 0: its interrupt request.
    Hook<void(unsigned timer)> expired{"a PWM timer's interrupt request"};

protected:
    std::uint32_t read_register(unsigned index, unsigned element, bool effects) override;
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;
    void check_loaded(StateArchive& archive) const override;
    // A running timer's count changes at its next timer clock; nothing else changes unwritten.
    std::uint32_t read_live(unsigned index, unsigned element, Time& holds_until) override;
    // Gated, the timers hold their counts until the clock comes back.
    void clock_switched() override { clock_changed(); }

private:
    struct Timer {
        std::uint32_t count_buffer = 0, compare_buffer = 0;
        std::uint32_t compare = 0;  // loaded with the count at update and reload
        std::uint32_t loaded = 0;   // count at `origin`
        Time origin = 0;            // when the counter held `loaded`
        Time period = 0;            // one timer clock
        bool running = false;
        std::uint64_t expiries = 0;
        template <class Archive>
        void state(Archive& a) {
            a(count_buffer, compare_buffer, compare, loaded, origin, period, running, expiries);
        }
    };

    bool auto_reload(unsigned timer) const;

    // Clocks elapsed since the origin, and the count they leave.
    std::uint64_t clocks_since_origin(const Timer& t) const;
    std::uint32_t count_after(const Timer& t, unsigned timer, std::uint64_t clocks) const;
    // Runs an expiry already due, then makes the count now the origin: before a change of
    // clock, start or stop.
    void settle(unsigned timer);
    void schedule(unsigned timer);
    void expire(unsigned timer, Time at);
    void write_tcon(std::uint32_t value);
    std::uint32_t tcfg0() const;
    std::uint32_t tcfg1() const;

    Scheduler& scheduler_;
    ClockPower& clock_;
    Diagnostics& diagnostics_;
    std::array<Timer, kTimers> timers_{};
    std::array<Event, kTimers> expiry_;
    std::uint32_t tcon_ = 0;
    bool warned_external_ = false, warned_dma_ = false;
};

}  // namespace emu

// Interrupt controller: a pending latch per source, the mask and mode registers, and the
// priority logic that picks the source served at each IRQ entry. The chosen source is marked in
// I_ISPR when the processor takes the IRQ, in either mode: in vectored mode the controller also
// sends the processor to that source's vector, in non-vectored mode the processor goes to its
// IRQ vector and the handler there reads I_ISPR to find the source. I_ISPC ends both.
//
// A source set to FIQ in INTMOD raises the FIQ output instead (while INTCON enables the FIQ
// line): FIQ has no vectors of its own, the boot program goes through the FIQ slot. When the
// processor takes the FIQ the source served is marked in F_ISPR, by the same order as an IRQ's,
// and F_ISPC ends the request and its service, as I_ISPC does an IRQ's. A request for a
// disabled FIQ line waits in INTPND, and is reported.
//
// Priorities are modelled in their default fixed order (I_PMST 0x1F1B, I_PSLV 0x1B1B1B1B):
// group A (EINT0..EINT3) first down to the timers and UARTs, which makes the higher source
// number the higher priority. Other priority settings are reported, not modelled. The current
// priorities, I_CSLV and I_CMST, are what a rotating order has come to; with the order fixed
// they are the slaves' and the masters' order as set.
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/hook.hpp"
#include "soc/interrupt_sources.hpp"

#include <cstdint>
#include <string_view>

namespace emu {

class InterruptController final : public Device {
public:
    static constexpr unsigned kSources = source::kCount;

    explicit InterruptController(Diagnostics& diagnostics);

    // A source asks for service: its pending bit is latched until I_ISPC clears it.
    void raise(unsigned source);
    // A level-triggered request: while held, the pending bit comes back after every clear.
    void hold(unsigned source, bool held);

    // At IRQ entry: the source being served, marked in service, or -1 for none (the request
    // went away, or the priority logic's choice is an FIQ source).
    int serve();
    // At FIQ entry: the FIQ source being served, marked in F_ISPR, or -1 for none.
    int serve_fiq();

    std::uint32_t pending() const { return pending_; }
    std::uint32_t mask() const;
    bool vectored() const;
    // The manual's name of source n ("TIMER0"), from the pending register's fields.
    static std::string_view source_name(unsigned source);

    // For those who watch the sources (a trace, the interrupt timing): a request that set a
    // pending bit that was clear, and the bits a write to I_ISPC or F_ISPC ended (pending or
    // in service before it).
    Signal<unsigned> requested;
    Signal<std::uint32_t> cleared;

    // The IRQ and FIQ outputs, to the processor: called whenever they change.
    Hook<void(bool)> irq_changed{"the interrupt controller's IRQ output"};
    Hook<void(bool)> fiq_changed{"the interrupt controller's FIQ output"};

protected:
    std::uint32_t read_register(unsigned index, unsigned element, bool effects) override;
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;
    std::uint32_t state_layout() const override { return 2; }

private:
    void update();
    void end_requests(std::uint32_t ended);
    std::uint32_t pending_ = 0;
    std::uint32_t held_ = 0;
    std::uint32_t in_service_ = 0;
    std::uint32_t fiq_in_service_ = 0;
    bool irq_ = false, fiq_ = false;
    bool warned_priority_ = false, warned_fiq_disabled_ = false;
};

}  // namespace emu

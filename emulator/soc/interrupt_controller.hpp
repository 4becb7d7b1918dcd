// Interrupt controller: a pending latch per source, the mask and mode registers, and the
// vectored dispatch that picks the source the boot program's vector jumps through.
//
// Priorities are modelled in their default fixed order (I_PMST 0x1F1B, I_PSLV 0x1B1B1B1B):
// group A (EINT0..EINT3) first down to the timers and UARTs, which makes the higher source
// number the higher priority. Other priority settings are reported, not modelled.
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"

#include <cstdint>
#include <functional>

namespace emu {

class InterruptController : public Device {
public:
    static constexpr unsigned kSources = 26;
    static constexpr std::uint32_t kGlobal = 1u << 26;

    explicit InterruptController(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

    std::string_view name() const override { return "interrupt controller"; }
    std::optional<std::uint32_t> read(std::uint32_t offset, unsigned size) override;
    bool write(std::uint32_t offset, std::uint32_t value, unsigned size) override;
    Time stable_until(std::uint32_t) const override { return kNever; }

    // A source asks for service: its pending bit is latched until I_ISPC clears it.
    void raise(unsigned source);

    // At IRQ entry: the source being served (marked in service), or -1 in non-vectored mode,
    // where the boot program goes through the IRQ exception slot.
    int serve();

    bool irq_output() const { return irq_; }
    std::uint32_t pending() const { return pending_; }
    std::uint32_t mask() const { return mask_; }
    std::uint32_t in_service() const { return in_service_; }
    bool vectored() const { return !(intcon_ & 4); }

    // Called whenever the IRQ output changes.
    std::function<void(bool)> on_irq_change;

private:
    void update();
    Diagnostics& diagnostics_;
    std::uint32_t intcon_ = 0x7;
    std::uint32_t pending_ = 0;
    std::uint32_t mode_ = 0;
    std::uint32_t mask_ = 0x07FFFFFF;
    std::uint32_t pslv_ = 0x1B1B1B1B;
    std::uint32_t pmst_ = 0x1F1B;
    std::uint32_t in_service_ = 0;
    bool irq_ = false;
    bool warned_priority_ = false;
};

}  // namespace emu

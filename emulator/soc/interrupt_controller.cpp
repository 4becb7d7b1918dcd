#include "interrupt_controller.hpp"

namespace emu {

std::optional<std::uint32_t> InterruptController::read(std::uint32_t offset, unsigned) {
    switch (offset) {
        case 0x00: return intcon_;
        case 0x04: return pending_;
        case 0x08: return mode_;
        case 0x0C: return mask_;
        case 0x10: return pslv_;
        case 0x14: return pmst_;
        case 0x20: return in_service_;
        default: return std::nullopt;
    }
}

bool InterruptController::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case 0x00: intcon_ = value & 7; break;
        case 0x08: mode_ = value & 0x03FFFFFF; break;
        case 0x0C: mask_ = value & 0x07FFFFFF; break;
        case 0x10: pslv_ = value; break;
        case 0x14: pmst_ = value & 0x1FFF; break;
        case 0x24:  // I_ISPC: clears the pending latch and the in-service mark of each bit written 1
            pending_ &= ~value;
            in_service_ &= ~value;
            break;
        case 0x3C: pending_ &= ~(value & mode_); break;  // F_ISPC
        default: return false;
    }
    if ((offset == 0x10 || offset == 0x14) && !warned_priority_ &&
        ((pslv_ != 0x1B1B1B1B) || ((pmst_ & 0xFFF) != 0xF1B))) {
        warned_priority_ = true;
        diagnostics_.warn("interrupt priorities other than the default fixed order are not modelled");
    }
    update();
    return true;
}

void InterruptController::raise(unsigned source) {
    if (source >= kSources) return;
    pending_ |= 1u << source;
    update();
}

int InterruptController::serve() {
    if (!vectored()) return -1;
    std::uint32_t candidates = pending_ & ~mask_ & ~mode_;
    for (int n = kSources - 1; n >= 0; --n)
        if (candidates & (1u << n)) {
            in_service_ |= 1u << n;
            update();
            return n;
        }
    return -1;
}

void InterruptController::update() {
    bool line = !(intcon_ & 2) && !(mask_ & kGlobal) && in_service_ == 0 && (pending_ & ~mask_ & ~mode_) != 0;
    if (line != irq_) {
        irq_ = line;
        if (on_irq_change) on_irq_change(line);
    }
}

}  // namespace emu

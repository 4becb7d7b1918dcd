#include "board/board.hpp"

#include <cstring>
#include <stdexcept>

namespace emu {
namespace {

constexpr const char* kSourceNames[InterruptController::kSources] = {
    "ADC",    "RTC",    "UTXD1",  "UTXD0",  "SIO",    "IIC",   "URXD1", "URXD0", "TIMER5",
    "TIMER4", "TIMER3", "TIMER2", "TIMER1", "TIMER0", "UERR01", "WDT",  "BDMA1", "BDMA0",
    "ZDMA1",  "ZDMA0",  "TICK",   "EINT4567", "EINT3", "EINT2", "EINT1", "EINT0",
};

}  // namespace

const char* Board::source_name(unsigned source) {
    return source < InterruptController::kSources ? kSourceNames[source] : "?";
}

Board::Board(const BoardOptions& options) {
    cpu.set_cpi(options.cpi);
    cpu.set_alignment_check(options.alignment_check);
    cpu.set_idle_skip(options.idle_skip);
    cpu.set_clock_hz(clock.mclk());
    cpu.set_halt_address(kHaltAddress);
    clock.on_mclk_change([this](std::uint64_t hz) { cpu.set_clock_hz(hz); });
    clock.on_idle = [this] { cpu.request_stop(); };

    bus.map(fw::SYSCFG, 0x10, system_config);
    bus.map(fw::SBUSCON, 0x4, bus_priority);
    bus.map(fw::BWSCON, 0x34, memory_controller);
    bus.map(fw::ULCON0, 0x2C, uart0);
    bus.map(fw::ULCON1, 0x2C, uart1);
    bus.map(fw::IISCON, 0x14, iis);
    bus.map(fw::PCONA, 0x58, ports);
    bus.map(fw::WTCON, 0xC, watchdog);
    bus.map(fw::TCFG0, 0x50, timers);
    bus.map(fw::RTCCON - 0x40, 0x90, rtc);
    bus.map(fw::PLLCON, 0x10, clock);
    bus.map(fw::INTCON, 0x40, intc);
    bus.map(fw::LCDCON1, 0x48, lcd);
    bus.map(fw::BDCON0, 0x40, bdma);
    bus.map(fw::SEGS, 0x1, segments);
    bus.map(fw::KEYPAD_ADDR, 0x1000, keypad);
    cpu.map_devices(kSpecialRegisterSpace);
    cpu.map_devices({fw::SEGS, 0x1});
    cpu.map_devices({fw::KEYPAD_ADDR, 0x1000});

    intc.on_irq_change = [this](bool high) {
        cpu.set_irq_line(high);
        if (high) clock.wake();
    };
    // The boot program's dispatch: an IRQ jumps through the slot of the source being served
    // (or the IRQ exception slot in non-vectored mode), an exception through its own slot.
    cpu.irq_dispatch = [this] {
        serving_ = intc.serve();
        std::uint32_t slot = serving_ < 0 ? fw::pISR_IRQ : fw::ISR_SOURCE_SLOTS + 4 * static_cast<std::uint32_t>(serving_);
        return read_word(slot);
    };
    cpu.on_irq_return = [this](std::uint64_t instructions) {
        if (serving_ < 0) return;
        IrqRecord& r = irq_records_[static_cast<unsigned>(serving_)];
        ++r.count;
        r.total_instructions += instructions;
        if (instructions > r.max_instructions) r.max_instructions = instructions;
        serving_ = -1;
    };
    cpu.exception_vector = [this](Exception e) {
        std::uint32_t slot = fw::pISR_UNDEF;
        switch (e) {
            case Exception::Undefined: slot = fw::pISR_UNDEF; break;
            case Exception::SoftwareInterrupt: slot = fw::pISR_SWI; break;
            case Exception::PrefetchAbort: slot = fw::pISR_PABORT; break;
            case Exception::DataAbort: slot = fw::pISR_DABORT; break;
            case Exception::Irq: slot = fw::pISR_IRQ; break;
            case Exception::Fiq: slot = fw::pISR_FIQ; break;
        }
        return read_word(slot);
    };
    watchdog.on_reset = [this] {
        diagnostics.warn("watchdog reset: the firmware did not stop or feed the watchdog");
        request_stop();
    };
}

std::uint32_t Board::read_word(std::uint32_t address) {
    std::uint32_t value = 0;
    if (std::uint8_t* p = cpu.host_pointer(address, 4)) std::memcpy(&value, p, 4);
    return value;
}

std::uint32_t Board::symbol(const std::string& name) const {
    if (!image_) throw std::runtime_error("no image loaded");
    auto value = image_->symbol(name);
    if (!value) throw std::runtime_error("the image has no symbol '" + name + "'");
    return *value;
}

void Board::load(const ElfImage& image) {
    for (const ElfSegment& seg : image.segments()) {
        std::uint8_t* target = cpu.host_pointer(seg.address, seg.memory_size);
        if (!target)
            throw std::runtime_error("the image has a section at " + hex_address(seg.address) + " outside SDRAM (" +
                                     hex_address(kSdram.base) + "-" + hex_address(kSdram.end() - 1) + "): link it with firmware/kiosk.ld");
        std::memcpy(target, seg.bytes.data(), seg.bytes.size());
        std::memset(target + seg.bytes.size(), 0, seg.memory_size - seg.bytes.size());  // .bss
    }
    image_ = image;
}

void Board::load_memory(std::uint32_t address, const std::vector<std::uint8_t>& bytes, const std::string& what) {
    std::uint8_t* target = cpu.host_pointer(address, static_cast<std::uint32_t>(bytes.size()));
    if (!target || bytes.size() > kSdram.size)
        throw std::runtime_error(what + ": " + std::to_string(bytes.size()) + " bytes at " + hex_address(address) +
                                 " do not fit in SDRAM (" + hex_address(kSdram.base) + "-" + hex_address(kSdram.end() - 1) + ")");
    if (address + bytes.size() > kVectorSlots.base)  // the slots and the halt address above them
        throw std::runtime_error(what + ": would overwrite the RAM vector slots at " + hex_address(kVectorSlots.base));
    std::memcpy(target, bytes.data(), bytes.size());
}

void Board::boot() {
    if (!image_) throw std::runtime_error("no image loaded");
    cpu.set_banked_sp(kUsr, BootStacks::kSys);
    cpu.set_banked_sp(kFiq, BootStacks::kFiq);
    cpu.set_banked_sp(kIrq, BootStacks::kIrq);
    cpu.set_banked_sp(kAbt, BootStacks::kAbt);
    cpu.set_banked_sp(kUnd, BootStacks::kUnd);
    cpu.set_banked_sp(kSvc, BootStacks::kSvc);
    cpu.set_cpsr(kSvc | kCpsrI | kCpsrF);
    cpu.set_reg(Reg::Lr, kHaltAddress);
    cpu.set_pc(image_->entry());
}

Board::Outcome Board::run_until(Time until) {
    stop_requested_ = false;
    for (;;) {
        scheduler.run_due();
        if (stop_requested_) return Outcome::Stopped;
        if (scheduler.now() >= until) return Outcome::TimeReached;
        Time slice_end = std::min(until, scheduler.next_due());
        // The processor sleeps until an interrupt request wakes it; a host call that has
        // returned leaves it parked at the halt address while the devices go on.
        if (clock.idle() || (cpu.pc() == kHaltAddress && !cpu.exception_pending())) {
            scheduler.advance_to(slice_end == kNever ? until : slice_end);
            continue;
        }
        switch (cpu.run(slice_end)) {
            case StopReason::TimeReached: break;
            case StopReason::Requested: break;
            case StopReason::Halted: return Outcome::Halted;
            case StopReason::Breakpoint: return Outcome::Breakpoint;
            case StopReason::BusError:
                diagnostics.warn(cpu.bus_error());
                return Outcome::BusError;
        }
    }
}

}  // namespace emu

// The emulated S3CEV40: the processor and every on-chip block the firmware touches, the board's
// own devices, and the resident boot program's duties (loading, stacks, dispatch through the
// RAM vector slots). Headless runs never read the host clock: the same inputs, the same run.
#pragma once

#include "board/codec.hpp"
#include "board/keypad.hpp"
#include "board/leds.hpp"
#include "board/memory_map.hpp"
#include "board/seven_segment.hpp"
#include "core/bus.hpp"
#include "core/cpu.hpp"
#include "core/diagnostics.hpp"
#include "core/elf.hpp"
#include "core/scheduler.hpp"
#include "soc/bridge_dma.hpp"
#include "soc/clock_power.hpp"
#include "soc/iis.hpp"
#include "soc/interrupt_controller.hpp"
#include "soc/io_ports.hpp"
#include "soc/lcd_controller.hpp"
#include "soc/plain_registers.hpp"
#include "soc/pwm_timers.hpp"
#include "soc/real_time_clock.hpp"
#include "soc/uart.hpp"
#include "soc/watchdog.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu {

struct BoardOptions {
    unsigned cpi = 4;
    bool alignment_check = true;
    bool idle_skip = true;
};

class Board {
public:
    explicit Board(const BoardOptions& options = {});
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The loader: the image's sections at their addresses (.bss cleared), then the memory images
    // (`what` names one in messages). Throws std::runtime_error with a message that says what to fix.
    void load(const ElfImage& image);
    void load_memory(std::uint32_t address, const std::vector<std::uint8_t>& bytes, const std::string& what);
    // The boot program's last step: stacks of every mode, supervisor mode, IRQ and FIQ disabled,
    // jump to the image's entry.
    void boot();
    const ElfImage* image() const { return image_ ? &*image_ : nullptr; }
    std::uint32_t symbol(const std::string& name) const;  // throws if the image lacks it

    enum class Outcome { Running, TimeReached, Stopped, Halted, Breakpoint, BusError };
    // Runs until virtual time `until` or until something stops the board.
    Outcome run_until(Time until);
    Outcome run_for(Time duration) { return run_until(scheduler.now() + duration); }
    // From a device callback or a script condition: the run returns at the next boundary.
    void request_stop() { stop_requested_ = true; cpu.request_stop(); }

    Time now() const { return scheduler.now(); }

    // Instructions spent in each source's handlers, from IRQ entry to return.
    struct IrqRecord {
        std::uint64_t count = 0;
        std::uint64_t max_instructions = 0;
        std::uint64_t total_instructions = 0;
    };
    const std::array<IrqRecord, InterruptController::kSources>& irq_records() const { return irq_records_; }
    static const char* source_name(unsigned source);

    Diagnostics diagnostics;
    Scheduler scheduler;
    Bus bus{diagnostics};
    Cpu cpu{scheduler, bus, diagnostics, MemoryLayout{kFlash, kSdram, kInternalSram}};

    InterruptController intc{diagnostics};
    ClockPower clock;
    IoPorts ports{intc};
    Uart uart0{"UART0", scheduler, clock, diagnostics};
    Uart uart1{"UART1", scheduler, clock, diagnostics};
    Watchdog watchdog{scheduler, clock, intc};
    PwmTimers timers{scheduler, clock, intc, diagnostics};
    RealTimeClock rtc{scheduler, intc, diagnostics};
    LcdController lcd{cpu, clock, diagnostics};
    IisInterface iis{scheduler, clock, diagnostics};
    BridgeDma bdma{cpu, bus, intc, iis, diagnostics};
    PlainRegisters system_config{"system configuration", {{0x0, 0x1}, {0x4, 0}, {0x8, 0}}};
    PlainRegisters bus_priority{"bus priority", {{0x0, 0x80001B1B}}};
    PlainRegisters memory_controller{"memory controller", {{0x00, 0}, {0x04, 0}, {0x08, 0}, {0x0C, 0}, {0x10, 0}, {0x14, 0}, {0x18, 0}, {0x1C, 0}, {0x20, 0}, {0x24, 0}, {0x28, 0}, {0x2C, 0}, {0x30, 0}}};

    SevenSegment segments;
    Leds leds{ports};
    Keypad keypad{scheduler, ports, diagnostics};
    Codec codec{scheduler, ports, iis, diagnostics};

private:
    std::uint32_t read_word(std::uint32_t address);
    std::optional<ElfImage> image_;
    bool stop_requested_ = false;
    int serving_ = -1;
    std::array<IrqRecord, InterruptController::kSources> irq_records_{};
};

}  // namespace emu

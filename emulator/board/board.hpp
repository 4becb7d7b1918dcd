// The emulated S3CEV40: the processor and every on-chip block, the board's own devices, the
// wiring between them (Board::wire, the board's schematic), and the two ways it starts: from
// reset with a flash image, where our boot program in the flash does everything, or directly
// at main with the boot program's duties done by the host (loading, stacks, the clock and the
// memory controller, dispatch through the RAM vector slots). Headless runs never read the host
// clock: the same inputs, the same run.
#pragma once

#include "board/codec.hpp"
#include "board/interrupt_timing.hpp"
#include "board/keypad.hpp"
#include "board/leds.hpp"
#include "board/memory_map.hpp"
#include "board/seven_segment.hpp"
#include "core/bus.hpp"
#include "core/cpu.hpp"
#include "core/diagnostics.hpp"
#include "core/elf.hpp"
#include "core/hook.hpp"
#include "core/scheduler.hpp"
#include "soc/bridge_dma.hpp"
#include "soc/clock_power.hpp"
#include "soc/holding_block.hpp"
#include "soc/iis.hpp"
#include "soc/interrupt_controller.hpp"
#include "soc/io_ports.hpp"
#include "soc/lcd_controller.hpp"
#include "soc/memory_controller.hpp"
#include "soc/pwm_timers.hpp"
#include "soc/real_time_clock.hpp"
#include "soc/uart.hpp"
#include "soc/unmodelled_block.hpp"
#include "soc/watchdog.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu {

// How the board comes up.
enum class Start {
    // At main, as the boot program would leave it: the host loads the image and the memory
    // images, sets the stacks, the clock (64 MHz) and the memory controller, and does the boot
    // program's jumps through the RAM vector slots. For tests that call firmware functions alone.
    Direct,
    // At the reset vector with every register at its reset value, SDRAM holding what it holds at
    // power-up (garbage) and not yet set up: the flash image's boot program does the rest, and
    // exceptions and interrupts enter its vectors in the flash as the chip does.
    Reset,
};

struct BoardOptions {
    unsigned cpi = 4;
    bool alignment_check = true;
    bool idle_skip = true;
    Start start = Start::Direct;
};

class Board {
public:
    explicit Board(const BoardOptions& options = {});
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    Start start() const { return start_; }
    // The direct start's loader: the image's sections at their addresses (.bss cleared), then the memory images
    // (`what` names one in messages). Each lies in SDRAM under the RAM vector slots (which the
    // boot program fills, with the halt address above them) and overlaps nothing loaded before
    // it, but for a `replaceable` one (the manifest's own, which a user's file may take the
    // place of); nothing is written until that is known. Throws std::runtime_error with a
    // message that says what to fix.
    void load(const ElfImage& image);
    void load_memory(std::uint32_t address, const std::vector<std::uint8_t>& bytes, const std::string& what,
                     bool replaceable = false);
    // The flash's content, from address 0. Throws std::runtime_error if it is larger than the flash.
    void load_flash(const std::vector<std::uint8_t>& bytes);
    // The image's symbols for reports and for what looks things up by name, without loading it
    // (the boot program loads it from the flash).
    void use_symbols(const ElfImage& image) { image_ = image; }
    // Starts the processor: in a direct start the boot program's last step (stacks of every mode,
    // supervisor mode, IRQ and FIQ disabled, a jump to the image's entry); from reset, at the
    // reset vector in supervisor mode with IRQ and FIQ disabled.
    void boot();
    const ElfImage* image() const { return image_ ? &*image_ : nullptr; }
    std::uint32_t symbol(const std::string& name) const;  // throws if the image lacks it

    // BootStopped: in a direct start, the host doing the boot program's duties stopped the board
    // where the boot program stops (an exception through a slot that holds no handler), for
    // good; why is boot_stop().
    enum class Outcome { Running, TimeReached, Stopped, Halted, Breakpoint, BusError, BootStopped };
    // Runs until virtual time `until` or until something stops the board.
    Outcome run_until(Time until);
    Outcome run_for(Time duration) { return run_until(later(scheduler.now(), duration)); }
    // From a device callback or a script condition: the run returns at the next boundary.
    void request_stop() {
        stop_requested_ = true;
        cpu.request_stop();
    }

    Time now() const { return scheduler.now(); }

    // Why a direct start stopped for good (Outcome::BootStopped), or empty.
    const std::string& boot_stop() const { return boot_stop_; }

    Diagnostics diagnostics;
    Scheduler scheduler;
    Bus bus{diagnostics};
    Cpu cpu{scheduler, bus, diagnostics, MemoryLayout{kFlash, kSdram, kInternalSram}};

    // The S3C44B0X's blocks, each at its first register's address in the firmware's map.
    InterruptController intc{diagnostics};
    ClockPower clock{diagnostics};
    IoPorts ports{diagnostics};
    Uart uart0{0, scheduler, clock, diagnostics};
    Uart uart1{1, scheduler, clock, diagnostics};
    Watchdog watchdog{scheduler, clock, diagnostics};
    PwmTimers timers{scheduler, clock, diagnostics};
    RealTimeClock rtc{scheduler, diagnostics};
    LcdController lcd{cpu, diagnostics};
    IisInterface iis{scheduler, clock, diagnostics};
    BridgeDma bdma{cpu, bus, diagnostics};
    HoldingBlock system_config{HoldingBlock::Block::SystemConfiguration, diagnostics};
    HoldingBlock bus_priority{HoldingBlock::Block::BusPriority, diagnostics};
    MemoryController memory_controller{clock, diagnostics};
    UnmodelledBlock sio{UnmodelledBlock::Block::Sio, diagnostics};
    UnmodelledBlock adc{UnmodelledBlock::Block::Adc, diagnostics};
    UnmodelledBlock iic{UnmodelledBlock::Block::Iic, diagnostics};
    UnmodelledBlock zdma{UnmodelledBlock::Block::Zdma, diagnostics};

    // The board's own devices.
    SevenSegment segments{diagnostics};
    Leds leds;
    Keypad keypad{scheduler, diagnostics};
    Codec codec{scheduler, diagnostics};

    // Each interrupt source's services, timed from the first instruction on.
    InterruptTiming irq_timing;

    // The debugger's writes (the GDB stub's, a script's poke and set-register) to memory and to
    // the processor's registers (numbered as the debugger numbers them: r0-r14, pc, cpsr, spsr),
    // as they reach the board: for a recorder of the run's inputs.
    Signal<std::uint32_t, const std::vector<std::uint8_t>&> debugger_wrote_memory;
    Signal<unsigned, std::uint32_t> debugger_wrote_register;

    // Tools that look inside the run (trace, profile, coverage) hear from the processor and the
    // bus; nullptr for none.
    void observe(RunObserver* observer) {
        cpu.set_observer(observer);
        bus.set_observer(observer);
    }

    // Every block on the bus, in address order, the on-chip ones first.
    std::vector<Device*> devices() const;

    // The whole board for a snapshot, saved or loaded (between runs): virtual time and the
    // pending events, the processor and its memories, every model. A model's state is its own
    // (its `state` function, next to its registers): what a model adds is saved with it.
    void state(StateArchive& archive);
    // What the panel shows: the LCD controller's scan, while port D carries its signals.
    Picture panel() const;

private:
    // The wiring, by what it connects (board.cpp).
    void wire();
    void map_blocks();
    void gate_clocks();
    void connect_memory();
    void connect_clock_tree();
    void connect_interrupt_requests();
    void connect_audio();
    void connect_pins();
    void connect_exception_entry();
    void connect_reports();
    void pins_changed();
    bool iis_pins_ = false, lcd_pins_ = false;
    // The direct start (direct_start.cpp): the boot program's set-up, its jump to main, and
    // where it sends the exceptions, through the RAM vector slots.
    void set_up_as_the_boot_program_does();
    void start_at_main();
    std::uint32_t direct_irq_destination(int source);
    void connect_direct_exception_entry();
    void fill_sdram_as_at_power_up();
    Start start_;
    bool flash_loaded_ = false;
    std::uint32_t read_word(std::uint32_t address);
    // A direct start's jump through `slot` for exception `e`, as the boot program makes it: the
    // handler's address, or, where the slot holds none, the board stopped there.
    std::uint32_t through_slot(Exception e, std::uint32_t slot);
    std::string boot_stop_;
    std::optional<ElfImage> image_;
    struct Loaded {
        AddressRange range;
        std::string what;
        bool replaceable;
    };
    std::vector<Loaded> loaded_;
    bool stop_requested_ = false;
};

}  // namespace emu

#include "board/board.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace emu {
namespace {

// Where the board's devices meet the processor's pins, and what each pin must be set to for its
// signal to pass: a function pin carries the block's signal only in that function, and the
// lines the processor drives by hand only as outputs.
struct PinUse {
    Port port;
    unsigned pin;
    PinMode mode;
};
// The codec's digital audio: IISLRCK, IISDO and IISCLK (PC0, PC1, PC3 in their second
// function) and CODECLK (PE8 in its first). IISDI (PC2) would carry the codec's ADC samples to
// the interface, which this board's model does not connect.
constexpr PinUse kIisPins[] = {{Port::C, 0, PinMode::Function2},
                               {Port::C, 1, PinMode::Function2},
                               {Port::C, 3, PinMode::Function2},
                               {Port::E, 8, PinMode::Function1}};
// The panel: VD0..VD3, VCLK, VLINE, VM, VFRAME, port D's eight pins in their first function.
constexpr PinUse kLcdPins[] = {{Port::D, 0, PinMode::Function1}, {Port::D, 1, PinMode::Function1},
                               {Port::D, 2, PinMode::Function1}, {Port::D, 3, PinMode::Function1},
                               {Port::D, 4, PinMode::Function1}, {Port::D, 5, PinMode::Function1},
                               {Port::D, 6, PinMode::Function1}, {Port::D, 7, PinMode::Function1}};
// The serial connector: TxD0 on PE1, RxD0 on PE2.
constexpr PinUse kTxd0{Port::E, 1, PinMode::Function1}, kRxd0{Port::E, 2, PinMode::Function1};
// The codec's L3 bus, driven by hand: L3MODE on PB4, L3CLOCK on PB5, L3DATA on PA9.
constexpr PinUse kL3Mode{Port::B, 4, PinMode::Output}, kL3Clock{Port::B, 5, PinMode::Output},
    kL3Data{Port::A, 9, PinMode::Output};
// The LEDs, lit while their pin drives low: PB9 the left one, PB10 the right one.
constexpr PinUse kLeftLed{Port::B, 9, PinMode::Output}, kRightLed{Port::B, 10, PinMode::Output};
// Bank 3's chip select nGCS3 on PB8, which the keypad answers.
constexpr PinUse kKeypadChipSelect{Port::B, 8, PinMode::Function1};
// The keypad's key-down line into PG1, which is EINT1 in its second function.
constexpr unsigned kKeyDownPin = 1;

bool carries(const IoPorts& ports, const PinUse& use) { return ports.mode(use.port, use.pin) == use.mode; }
template <std::size_t N>
bool carries(const IoPorts& ports, const PinUse (&uses)[N]) {
    return std::all_of(std::begin(uses), std::end(uses), [&](const PinUse& u) { return carries(ports, u); });
}
// A line the processor drives by hand: what its pin drives as an output; otherwise the pin
// drives nothing and the line rests high (the codec's L3 inputs at rest).
bool driven(const IoPorts& ports, const PinUse& use) { return !carries(ports, use) || ports.level(use.port, use.pin); }

// The parts on the external banks, and the SDRAM: one 16-bit 64 Mbit part (4 banks x 4096 rows
// x 256 columns), with the timings SDRAM parts of its size and speed grades need.
constexpr unsigned kSegmentsBank = 1, kKeypadBank = 3;
constexpr BankPart kSegmentsLatch{"the seven-segment latch", 8};
constexpr BankPart kKeypadBuffer{"the keypad's row buffer", 8};
constexpr SdramPart kSdramPart{.name = "the SDRAM",
                               .data_bits = 16,
                               .column_bits = 8,
                               .bytes = fw::RAM_SIZE,
                               .min_ras_to_cas_ns = 20,
                               .min_precharge_ns = 20,
                               .min_row_cycle_ns = 70,
                               .max_refresh_ns = 15'625};  // 4096 rows in 64 ms

// The processor's IRQ vector, where the controller's non-vectored mode leaves it.
constexpr std::uint32_t kIrqVector = 0x18;

}  // namespace

Board::Board(const BoardOptions& options) : start_(options.start) {
    cpu.set_cpi(options.cpi);
    cpu.set_alignment_check(options.alignment_check);
    cpu.set_idle_skip(options.idle_skip);
    cpu.set_clock_hz(clock.mclk());
    cpu.set_halt_address(kHaltAddress);
    wire();
    if (start_ == Start::Direct) set_up_as_the_boot_program_does();
    else fill_sdram_as_at_power_up();
}

// An SDRAM holds no particular value at power-up: a fixed pseudo-random pattern (the same every
// run) stands for it, so that what the loader should have written and did not shows.
void Board::fill_sdram_as_at_power_up() {
    std::uint8_t* ram = cpu.host_pointer(kSdram.base, kSdram.size);
    std::uint32_t x = 0x2545F491;
    for (std::uint32_t i = 0; i < kSdram.size; i += 4) {
        x ^= x << 13;  // xorshift32
        x ^= x >> 17;
        x ^= x << 5;
        std::memcpy(ram + i, &x, 4);
    }
}

std::vector<Device*> Board::devices() const {
    std::vector<Device*> all;
    for (const Bus::Region& r : bus.regions()) all.push_back(r.device);
    return all;
}

// The S3CEV40 as its schematic shows it: where each block sits in the memory map, and every
// line between the processor, the on-chip blocks and the board's devices.
void Board::wire() {
    map_blocks();
    gate_clocks();
    connect_memory();
    connect_clock_tree();
    connect_interrupt_requests();
    connect_audio();
    connect_pins();
    connect_exception_entry();
    connect_reports();
}

// The memory map: the on-chip blocks among the chip's special registers, the seven-segment latch
// on bank 1 and the keypad on bank 3.
void Board::map_blocks() {
    for (auto [base, device] :
         std::initializer_list<std::pair<std::uint32_t, Device*>>{{fw::SYSCFG, &system_config},
                                                                  {fw::SBUSCON, &bus_priority},
                                                                  {fw::BWSCON, &memory_controller},
                                                                  {fw::ULCON0, &uart0},
                                                                  {fw::ULCON1, &uart1},
                                                                  {fw::SIOCON, &sio},
                                                                  {fw::IISCON, &iis},
                                                                  {fw::PCONA, &ports},
                                                                  {fw::WTCON, &watchdog},
                                                                  {fw::ADCCON, &adc},
                                                                  {fw::TCFG0, &timers},
                                                                  {fw::IICCON, &iic},
                                                                  {fw::RTCCON, &rtc},
                                                                  {fw::PLLCON, &clock},
                                                                  {fw::INTCON, &intc},
                                                                  {fw::ZDCON0, &zdma},
                                                                  {fw::LCDCON1, &lcd},
                                                                  {fw::BDCON0, &bdma}})
        bus.map(base, *device);
    bus.map(fw::SEGS, segments, &memory_controller.refusal(kSegmentsBank));
    bus.map(fw::KEYPAD_ADDR, keypad, &memory_controller.refusal(kKeypadBank));
    cpu.map_devices(kSpecialRegisterSpace);
    cpu.map_devices({fw::SEGS, segments.span()});
    cpu.map_devices({fw::KEYPAD_ADDR, keypad.span()});
}

// The clock gates of CLKCON: each block runs only while its bit is set.
void Board::gate_clocks() {
    const std::pair<unsigned, Device*> gates[] = {
        {3, &timers}, {4, &zdma},   {5, &sio},  {6, &lcd},  {7, &bdma}, {8, &uart0},
        {9, &uart1},  {10, &ports}, {11, &rtc}, {12, &adc}, {13, &iic}, {14, &iis},
    };
    for (auto [bit, device] : gates) {
        device->set_clock_gate(ClockPower::gate_name(bit));
        device->set_clock(clock.clock_on(bit));
    }
    clock.gates_changed.connect([gated = std::vector(std::begin(gates), std::end(gates))](std::uint32_t clkcon) {
        for (auto [bit, device] : gated) device->set_clock((clkcon >> bit) & 1u);
    });
}

// The memory on the banks: SDRAM answers the processor only while the memory controller has
// it set up as the part needs.
void Board::connect_memory() {
    memory_controller.attach_part(kSegmentsBank, kSegmentsLatch);
    memory_controller.attach_part(kKeypadBank, kKeypadBuffer);
    memory_controller.attach_sdram(kSdramPart);
    cpu.set_sdram_open(memory_controller.sdram_ready(), memory_controller.refusal(MemoryController::kSdramBank));
    memory_controller.sdram_changed.connect(
        [this](bool ready, const std::string& why) { cpu.set_sdram_open(ready, why); });
}

// The clock tree: the processor, the timers, the IIS interface and the memory controller's
// timings count in mclk.
void Board::connect_clock_tree() {
    clock.mclk_changed.connect([this](std::uint64_t) { memory_controller.clock_changed(); });
    clock.mclk_changed.connect([this](std::uint64_t) { timers.clock_changed(); });
    clock.mclk_changed.connect([this](std::uint64_t) { iis.clock_changed(); });
    clock.mclk_changed.connect([this](std::uint64_t hz) { cpu.set_clock_hz(hz); });
    clock.idle_entered.connect([this] { cpu.request_stop(); });
}

// Interrupt requests into the interrupt controller, and its IRQ output to the processor
// (which also wakes it from idle).
void Board::connect_interrupt_requests() {
    timers.expired.connect([this](unsigned timer) { intc.raise(source::kTimer[timer]); });
    watchdog.interrupt.connect([this] { intc.raise(source::kWdt); });
    rtc.alarm.connect([this] { intc.raise(source::kRtc); });
    rtc.tick.connect([this] { intc.raise(source::kTick); });
    bdma.count_done.connect([this](unsigned channel) { intc.raise(channel == 0 ? source::kBdma0 : source::kBdma1); });
    static constexpr unsigned kEintSources[4] = {source::kEint0, source::kEint1, source::kEint2, source::kEint3};
    ports.external_interrupt.connect(
        [this](unsigned line) { intc.raise(line < 4 ? kEintSources[line] : source::kEint4567); });
    ports.external_levels.connect([this](std::uint32_t lines) {
        for (unsigned line = 0; line < 4; ++line) intc.hold(kEintSources[line], (lines >> line) & 1u);
        intc.hold(source::kEint4567, (lines >> 4) != 0);
    });
    intc.irq_changed.connect([this](bool high) {
        cpu.set_irq_line(high);
        if (high) clock.wake();
    });
    intc.fiq_changed.connect([this](bool high) {
        cpu.set_fiq_line(high);
        if (high) clock.wake();
    });
}

// The IIS interface's DMA requests go to the bridge DMA; its clocks and frames reach the codec
// only through its pins, and without them the codec sees no clock, as with the interface stopped.
void Board::connect_audio() {
    iis.dma_request.connect([this] { bdma.service(); });
    bdma.iis_transmit_request.connect([this] { return iis.tx_dma_request(); });
    bdma.iis_receive_request.connect([this] { return iis.rx_dma_request(); });
    iis.line_changed.connect([this](const IisLine& line) {
        if (iis_pins_) codec.iis_line(line);
    });
    iis.frames_out.connect([this](Time first, AudioFrame frame, std::uint64_t count) {
        if (iis_pins_) codec.iis_frames(first, frame, count);
    });
}

// Port pins to the board's devices, by the table above.
void Board::connect_pins() {
    auto l3 = [this](void (Codec::*lines)(bool, bool, bool)) {
        (codec.*lines)(driven(ports, kL3Mode), driven(ports, kL3Clock), driven(ports, kL3Data));
    };
    auto leds_follow = [this] { leds.drive(!driven(ports, kLeftLed), !driven(ports, kRightLed)); };
    ports.data_written.connect([l3, leds_follow](Port port, std::uint32_t) {
        if (port == Port::A || port == Port::B) l3(&Codec::l3_lines);
        if (port == Port::B) leds_follow();
    });
    ports.configuration_written.connect([this, l3, leds_follow](Port port) {
        if (port == Port::A || port == Port::B) l3(&Codec::l3_lines);
        if (port == Port::B) leds_follow();
        pins_changed();
    });
    l3(&Codec::power_on_l3);
    pins_changed();
    keypad.chip_selected.connect([this] { return carries(ports, kKeypadChipSelect); });
    keypad.key_down_changed.connect([this](bool high) { ports.pull_low(Port::G, kKeyDownPin, !high); });
}

// Where an IRQ goes, the source being served marked in I_ISPR in either mode: from reset, the
// controller's vectored entry in the flash, or in non-vectored mode the IRQ vector; in a direct
// start the host does the boot program's jumps through the RAM vector slots (direct_start.cpp).
// An FIQ's source is marked in F_ISPR. Each IRQ service is timed, from its request to the
// handler's return.
void Board::connect_exception_entry() {
    intc.requested.connect([this](unsigned source) { irq_timing.requested(source, scheduler.event_time()); });
    cpu.irq_dispatch.connect([this] {
        const int serving = intc.serve();
        irq_timing.entered(serving, scheduler.now(), ticks_per_cycle(clock.mclk()), cpu.cycles());
        const bool vectored = intc.vectored() && serving >= 0;
        if (start_ == Start::Direct) return direct_irq_destination(vectored ? serving : -1);
        return vectored ? source::vector_address(static_cast<unsigned>(serving)) : kIrqVector;
    });
    cpu.fiq_entered.connect([this] { intc.serve_fiq(); });
    cpu.irq_returned.connect([this](std::uint64_t instructions) { irq_timing.returned(instructions, cpu.cycles()); });
    if (start_ == Start::Direct) connect_direct_exception_entry();
}

void Board::connect_reports() {
    // The watchdog's reset output stops the run: nothing models the board starting again.
    watchdog.reset.connect([this] {
        diagnostics.warn("watchdog reset: the firmware did not stop or feed the watchdog");
        request_stop();
    });
    // Reports of refused accesses name the instruction and its function.
    diagnostics.locate = [this](std::uint32_t address, unsigned size, bool write) {
        AccessOrigin origin = cpu.locate_access(address, size, write);
        if (image_) origin.function = image_->symbol_at(origin.pc).value_or("");
        return origin;
    };
    diagnostics.function_at = [this](std::uint32_t pc) { return image_ ? image_->symbol_at(pc).value_or("") : ""; };
}

void Board::state(StateArchive& archive) {
    // The interface's frames due by now go out before the snapshot, to whoever listens now: a
    // run continued from the snapshot must not send them a second time. (A silent interface
    // brings its frames up to date only when next looked at.)
    if (!archive.loading()) iis.sync();
    // Virtual time first: loading it drops the pending events, which the models then schedule again.
    archive.section("virtual time", 1, [&] { scheduler.state(archive); });
    cpu.state(archive);
    for (Device* device : devices()) device->state(archive);
    codec.state(archive);
    leds.state(archive);
    diagnostics.state(archive);
    archive.section("boot program", 2, [&] {
        irq_timing.state(archive);
        archive(iis_pins_, lcd_pins_, boot_stop_);
    });
    if (!archive.loading()) return;
    // What one model derives from another, and the models from their registers.
    for (const Device* device : devices()) device->check_loaded_state(archive);
    archive.checking("board", [&] {
        archive.check(cpu.clock_hz() == clock.mclk(), "a processor clock that is not the clock block's");
        archive.check(cpu.sdram_open() == memory_controller.sdram_ready(),
                      "SDRAM open to the processor but not set up, or closed though set up");
        archive.check(iis_pins_ == carries(ports, kIisPins) && lcd_pins_ == carries(ports, kLcdPins),
                      "signals passing that the pins' functions do not carry");
    });
}

// The pins' functions may have changed: which signals pass now.
void Board::pins_changed() {
    const bool iis_pins = carries(ports, kIisPins);
    if (iis_pins != iis_pins_) {
        iis.sync();  // the frames so far went out as the pins were
        iis_pins_ = iis_pins;
        codec.iis_line(iis_pins ? iis.line() : IisLine{});
    }
    lcd_pins_ = carries(ports, kLcdPins);
    uart0.set_lines(carries(ports, kTxd0), carries(ports, kRxd0));
}

Picture Board::panel() const { return lcd_pins_ ? lcd.picture() : Picture{}; }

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

void Board::load_flash(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > kFlash.size)
        throw std::runtime_error("the flash image is " + std::to_string(bytes.size()) +
                                 " bytes, larger than the board's " + std::to_string(kFlash.size) +
                                 "-byte flash: make it with kiosk-flashimage");
    cpu.load_rom(bytes);
    flash_loaded_ = true;
}

void Board::boot() {
    if (start_ == Start::Direct) return start_at_main();
    if (!flash_loaded_)
        throw std::runtime_error("no flash image loaded: a board started from reset runs what its flash holds");
    cpu.set_cpsr(kSvc | kCpsrI | kCpsrF);
    cpu.set_pc(fw::ROM_START_ADDRESS);
}

Board::Outcome Board::run_until(Time until) {
    stop_requested_ = false;
    const Time started = scheduler.now();
    for (;;) {
        if (!boot_stop_.empty()) return Outcome::BootStopped;
        if (!cpu.inside_block()) scheduler.run_due();  // the rest of a block comes first
        if (stop_requested_) return Outcome::Stopped;
        if (scheduler.now() >= until) return Outcome::TimeReached;
        Time slice_end = std::min(until, scheduler.next_due());
        // The processor sleeps until an interrupt request wakes it; a host call that has
        // returned leaves it parked at the halt address while the devices go on.
        if (clock.idle() || (cpu.pc() == kHaltAddress && !cpu.exception_pending())) {
            scheduler.advance_to(slice_end == kNever ? until : slice_end);
            continue;
        }
        // The processor runs the events due meanwhile itself, at instruction boundaries.
        const StopReason stopped = cpu.run(until);
        if (!boot_stop_.empty()) return Outcome::BootStopped;
        // The debugger took the board back in time (its history, a snapshot loaded): the slice,
        // planned from a later time, ends here.
        if (scheduler.now() < started) return Outcome::TimeReached;
        switch (stopped) {
            case StopReason::TimeReached: break;
            case StopReason::Requested: break;
            case StopReason::Halted: return Outcome::Halted;
            case StopReason::Breakpoint: return Outcome::Breakpoint;
            case StopReason::BusError: diagnostics.warn(cpu.bus_error()); return Outcome::BusError;
        }
    }
}

}  // namespace emu

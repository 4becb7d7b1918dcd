#include "board/board.hpp"

#include <algorithm>
#include <cstdio>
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
constexpr PinUse kIisPins[] = {
    {Port::C, 0, PinMode::Function2}, {Port::C, 1, PinMode::Function2}, {Port::C, 3, PinMode::Function2},
    {Port::E, 8, PinMode::Function1}};
// The panel: VD0..VD3, VCLK, VLINE, VM, VFRAME, port D's eight pins in their first function.
constexpr PinUse kLcdPins[] = {
    {Port::D, 0, PinMode::Function1}, {Port::D, 1, PinMode::Function1}, {Port::D, 2, PinMode::Function1},
    {Port::D, 3, PinMode::Function1}, {Port::D, 4, PinMode::Function1}, {Port::D, 5, PinMode::Function1},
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

// A handler lies word-aligned where the firmware's code can: SDRAM or the internal SRAM. The
// boot program checks the same before it jumps through a slot (its vectors.S); an empty slot,
// garbage or an address in the flash is no handler.
bool is_handler(std::uint32_t address) {
    return (address & 3) == 0 && (kSdram.contains(address) || kInternalSram.contains(address));
}

// As the boot program names them.
const char* exception_name(Exception e) {
    switch (e) {
        case Exception::Undefined: return "undefined instruction";
        case Exception::SoftwareInterrupt: return "software interrupt";
        case Exception::PrefetchAbort: return "prefetch abort";
        case Exception::DataAbort: return "data abort";
        case Exception::Irq: return "IRQ";
        case Exception::Fiq: return "FIQ";
    }
    return "exception";
}

std::string_view slot_name(std::uint32_t slot) {
    for (const fw::VectorSlot& s : fw::kVectorSlotNames)
        if (s.address == slot) return s.name;
    return "the unused slot";
}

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

// The clock and the memory controller as our boot program leaves them (its boot_memory.h),
// written as it writes them.
void Board::set_up_as_the_boot_program_does() {
    bus.write(fw::LOCKTIME, BOOT_LOCKTIME, 4);
    bus.write(fw::PLLCON, BOOT_PLLCON, 4);
    bus.write(fw::BWSCON, (bus.read(fw::BWSCON, 4) & BOOT_BWSCON_PINS) | BOOT_BWSCON, 4);
    for (auto [address, value] : std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>{
             {fw::BANKCON1, BOOT_BANKCON1}, {fw::BANKCON3, BOOT_BANKCON3}, {fw::BANKCON6, BOOT_BANKCON6},
             {fw::REFRESH, BOOT_REFRESH},   {fw::BANKSIZE, BOOT_BANKSIZE}, {fw::MRSRB6, BOOT_MRSRB6}})
        bus.write(address, value, 4);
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
    // The memory map: the on-chip blocks among the chip's special registers, the seven-segment latch
    // on bank 1 and the keypad on bank 3.
    for (auto [base, device] : std::initializer_list<std::pair<std::uint32_t, Device*>>{
             {fw::SYSCFG, &system_config}, {fw::SBUSCON, &bus_priority}, {fw::BWSCON, &memory_controller},
             {fw::ULCON0, &uart0},         {fw::ULCON1, &uart1},         {fw::SIOCON, &sio},
             {fw::IISCON, &iis},           {fw::PCONA, &ports},          {fw::WTCON, &watchdog},
             {fw::ADCCON, &adc},           {fw::TCFG0, &timers},         {fw::IICCON, &iic},
             {fw::RTCCON, &rtc},           {fw::PLLCON, &clock},         {fw::INTCON, &intc},
             {fw::ZDCON0, &zdma},          {fw::LCDCON1, &lcd},          {fw::BDCON0, &bdma}})
        bus.map(base, *device);
    bus.map(fw::SEGS, segments, &memory_controller.refusal(kSegmentsBank));
    bus.map(fw::KEYPAD_ADDR, keypad, &memory_controller.refusal(kKeypadBank));
    cpu.map_devices(kSpecialRegisterSpace);
    cpu.map_devices({fw::SEGS, segments.span()});
    cpu.map_devices({fw::KEYPAD_ADDR, keypad.span()});

    // The clock gates of CLKCON: each block runs only while its bit is set.
    const std::pair<unsigned, Device*> gates[] = {
        {3, &timers}, {4, &zdma},  {5, &sio},  {6, &lcd},  {7, &bdma},  {8, &uart0},
        {9, &uart1},  {10, &ports}, {11, &rtc}, {12, &adc}, {13, &iic}, {14, &iis},
    };
    for (auto [bit, device] : gates) {
        device->set_clock_gate(ClockPower::gate_name(bit));
        device->set_clock(clock.clock_on(bit));
    }
    clock.gates_changed.connect([gated = std::vector(std::begin(gates), std::end(gates))](std::uint32_t clkcon) {
        for (auto [bit, device] : gated) device->set_clock((clkcon >> bit) & 1u);
    });

    // The memory on the banks: SDRAM answers the processor only while the memory controller has
    // it set up as the part needs.
    memory_controller.attach_part(kSegmentsBank, kSegmentsLatch);
    memory_controller.attach_part(kKeypadBank, kKeypadBuffer);
    memory_controller.attach_sdram(kSdramPart);
    cpu.set_sdram_open(memory_controller.sdram_ready(), memory_controller.refusal(MemoryController::kSdramBank));
    memory_controller.sdram_changed.connect([this](bool ready, const std::string& why) { cpu.set_sdram_open(ready, why); });

    // The clock tree: the processor, the timers, the IIS interface and the memory controller's
    // timings count in mclk.
    clock.mclk_changed.connect([this](std::uint64_t) { memory_controller.clock_changed(); });
    clock.mclk_changed.connect([this](std::uint64_t) { timers.clock_changed(); });
    clock.mclk_changed.connect([this](std::uint64_t) { iis.clock_changed(); });
    clock.mclk_changed.connect([this](std::uint64_t hz) { cpu.set_clock_hz(hz); });
    clock.idle_entered.connect([this] { cpu.request_stop(); });

    // Interrupt requests into the interrupt controller, and its IRQ output to the processor
    // (which also wakes it from idle).
    timers.expired.connect([this](unsigned timer) { intc.raise(source::kTimer[timer]); });
    watchdog.interrupt.connect([this] { intc.raise(source::kWdt); });
    rtc.alarm.connect([this] { intc.raise(source::kRtc); });
    rtc.tick.connect([this] { intc.raise(source::kTick); });
    bdma.count_done.connect([this](unsigned channel) { intc.raise(channel == 0 ? source::kBdma0 : source::kBdma1); });
    static constexpr unsigned kEintSources[4] = {source::kEint0, source::kEint1, source::kEint2, source::kEint3};
    ports.external_interrupt.connect([this](unsigned line) { intc.raise(line < 4 ? kEintSources[line] : source::kEint4567); });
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

    // The IIS interface's DMA requests go to the bridge DMA.
    iis.dma_request.connect([this] { bdma.service(); });
    bdma.iis_transmit_request.connect([this] { return iis.tx_dma_request(); });
    bdma.iis_receive_request.connect([this] { return iis.rx_dma_request(); });

    // Its clocks and frames reach the codec only through its pins; without them the codec
    // sees no clock, as with the interface stopped.
    iis.line_changed.connect([this](const IisLine& line) {
        if (iis_pins_) codec.iis_line(line);
    });
    iis.frames_out.connect([this](Time first, AudioFrame frame, std::uint64_t count) {
        if (iis_pins_) codec.iis_frames(first, frame, count);
    });

    // Port pins to the board's devices, by the table above.
    auto l3 = [this](void (Codec::*lines)(bool, bool, bool)) { (codec.*lines)(driven(ports, kL3Mode), driven(ports, kL3Clock), driven(ports, kL3Data)); };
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

    // Where an IRQ goes, the source being served marked in I_ISPR in either mode: from reset,
    // the controller's vectored entry in the flash, or in non-vectored mode the IRQ vector; in a
    // direct start the host does the boot program's jump through that source's slot (or the IRQ
    // exception slot in non-vectored mode), and an exception's through its own slot (an FIQ,
    // vectored or not, through the FIQ slot, the source being served marked in F_ISPR).
    intc.requested.connect([this](unsigned source) { requested_at_[source] = scheduler.event_time(); });
    cpu.irq_dispatch.connect([this] {
        serving_ = intc.serve();
        if (serving_ >= 0) {
            const auto n = static_cast<unsigned>(serving_);
            ++irq_records_[n].latency_cycles[(scheduler.now() - requested_at_[n]) / ticks_per_cycle(clock.mclk())];
            serving_since_cycles_ = cpu.cycles();
        }
        const bool vectored = intc.vectored() && serving_ >= 0;
        if (start_ == Start::Reset) return vectored ? source::vector_address(static_cast<unsigned>(serving_)) : kIrqVector;
        std::uint32_t slot = vectored ? fw::ISR_SOURCE_SLOTS + 4 * static_cast<std::uint32_t>(serving_) : fw::pISR_IRQ;
        return through_slot(Exception::Irq, slot);
    });
    cpu.fiq_entered.connect([this] { intc.serve_fiq(); });
    cpu.irq_returned.connect([this](std::uint64_t instructions) {
        if (serving_ < 0) return;
        IrqRecord& r = irq_records_[static_cast<unsigned>(serving_)];
        ++r.count;
        r.total_instructions += instructions;
        if (instructions > r.max_instructions) r.max_instructions = instructions;
        ++r.handler_cycles[cpu.cycles() - serving_since_cycles_];
        serving_ = -1;
    });
    if (start_ == Start::Direct)
        cpu.exception_vector.connect([this](Exception e) {
            std::uint32_t slot = fw::pISR_UNDEF;
            switch (e) {
                case Exception::Undefined: slot = fw::pISR_UNDEF; break;
                case Exception::SoftwareInterrupt: slot = fw::pISR_SWI; break;
                case Exception::PrefetchAbort: slot = fw::pISR_PABORT; break;
                case Exception::DataAbort: slot = fw::pISR_DABORT; break;
                case Exception::Irq: slot = fw::pISR_IRQ; break;
                case Exception::Fiq: slot = fw::pISR_FIQ; break;
            }
            return through_slot(e, slot);
        });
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
        archive(serving_, irq_records_, serving_since_cycles_, requested_at_, iis_pins_, lcd_pins_, boot_stop_);
        archive.check(serving_ >= -1 && serving_ < static_cast<int>(InterruptController::kSources), "a source served that is none");
    });
    if (!archive.loading()) return;
    // What one model derives from another, and the models from their registers.
    for (const Device* device : devices()) device->check_loaded_state(archive);
    archive.checking("board", [&] {
        archive.check(cpu.clock_hz() == clock.mclk(), "a processor clock that is not the clock block's");
        archive.check(cpu.sdram_open() == memory_controller.sdram_ready(), "SDRAM open to the processor but not set up, or closed though set up");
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

std::uint32_t Board::through_slot(Exception e, std::uint32_t slot) {
    const std::uint32_t handler = read_word(slot);
    if (is_handler(handler)) return handler;
    // The instruction as the boot program reports it, from the return address the entry set.
    const std::uint32_t pc = cpu.reg(Reg::Lr) - (e == Exception::DataAbort ? 8 : 4);
    char text[300];
    std::snprintf(text, sizeof text,
                  "%s at pc 0x%08x: its RAM vector slot %.*s (0x%08x) holds 0x%08x, which is no handler (a handler lies "
                  "word-aligned in SDRAM or the internal SRAM)",
                  exception_name(e), pc, static_cast<int>(slot_name(slot).size()), slot_name(slot).data(), slot, handler);
    boot_stop_ = text;
    diagnostics.warn("the board stopped, as its boot program does: " + boot_stop_);
    cpu.request_stop();
    return kHaltAddress;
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

void Board::load_flash(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > kFlash.size)
        throw std::runtime_error("the flash image is " + std::to_string(bytes.size()) + " bytes, larger than the board's " +
                                 std::to_string(kFlash.size) + "-byte flash: make it with kiosk-flashimage");
    cpu.load_rom(bytes);
    flash_loaded_ = true;
}

namespace {

// The part of SDRAM the loader may fill: the RAM vector slots and the halt address above them
// are the boot program's.
constexpr AddressRange kLoadable{kSdram.base, kVectorSlots.base - kSdram.base};
static_assert(kHaltAddress >= kLoadable.end());

std::string range_text(const AddressRange& r) { return hex_address(r.base) + "-" + hex_address(r.end() - 1); }

}  // namespace

void Board::load(const ElfImage& image) {
    for (const ElfSegment& seg : image.segments()) {
        const AddressRange range{seg.address, seg.memory_size};
        if (!kLoadable.holds(seg.address, seg.memory_size)) {
            if (!kSdram.holds(seg.address, seg.memory_size))
                throw std::runtime_error("the image has a section at " + range_text(range) + " outside SDRAM (" +
                                         range_text(kSdram) + "): link it with firmware/kiosk.ld");
            throw std::runtime_error("the image has a section at " + range_text(range) +
                                     " over the RAM vector slots at " + hex_address(kVectorSlots.base) +
                                     ": link it with firmware/kiosk.ld");
        }
    }
    loaded_.clear();
    for (const ElfSegment& seg : image.segments()) {
        std::uint8_t* target = cpu.host_pointer(seg.address, seg.memory_size);
        std::memcpy(target, seg.bytes.data(), seg.bytes.size());
        std::memset(target + seg.bytes.size(), 0, seg.memory_size - seg.bytes.size());  // .bss
        loaded_.push_back({{seg.address, seg.memory_size}, "the image's section at " + hex_address(seg.address), false});
    }
    image_ = image;
}

void Board::load_memory(std::uint32_t address, const std::vector<std::uint8_t>& bytes, const std::string& what,
                        bool replaceable) {
    const std::string where = what + ": " + std::to_string(bytes.size()) + " bytes at " + hex_address(address);
    if (bytes.size() > kSdram.size || !kSdram.holds(address, static_cast<std::uint32_t>(bytes.size())))
        throw std::runtime_error(where + " do not fit in SDRAM (" + range_text(kSdram) + ")");
    const AddressRange range{address, static_cast<std::uint32_t>(bytes.size())};
    if (!kLoadable.holds(address, range.size))  // the slots and the halt address above them
        throw std::runtime_error(where + " would overwrite the RAM vector slots at " + hex_address(kVectorSlots.base));
    for (const Loaded& other : loaded_)
        if (range.base < other.range.end() && other.range.base < range.end() && (replaceable || !other.replaceable))
            throw std::runtime_error(where + " (" + range_text(range) + ") overlap " + other.what + " (" +
                                     range_text(other.range) + "): give it an address of its own");
    if (bytes.empty()) return;
    std::memcpy(cpu.host_pointer(address, range.size), bytes.data(), bytes.size());
    loaded_.push_back({range, what + " at " + hex_address(address), replaceable});
}

void Board::boot() {
    if (start_ == Start::Reset) {
        if (!flash_loaded_) throw std::runtime_error("no flash image loaded: a board started from reset runs what its flash holds");
        cpu.set_cpsr(kSvc | kCpsrI | kCpsrF);
        cpu.set_pc(fw::ROM_START_ADDRESS);
        return;
    }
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
            case StopReason::BusError:
                diagnostics.warn(cpu.bus_error());
                return Outcome::BusError;
        }
    }
}

}  // namespace emu

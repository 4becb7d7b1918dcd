/*
 * Works out the level of every pin of ports A to G and turns port G's levels into external
 * interrupt requests. Register writes and pull_low() record their input and then run settle(),
 * which recomputes all pins and goes on to update_external_interrupts(). Reads of a data register
 * return the levels settle() left, not the latch dat_, which is kept apart so that a pin shows it
 * on becoming an output. The hooks for data and configuration writes run after settling, so their
 * listeners find the new levels.
 */
#include "io_ports.hpp"

#include "firmware_map.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace emu {
namespace {

constexpr std::array<unsigned, 7> kPins{10, 11, 16, 8, 9, 9, 8};

// "PA0".."PA9": a port's pin names, kept in one static array per port.
template <char Port, unsigned Pins>
struct PinNames {
    // Four characters per name, so pin i starts at i * 4. The array is static because the fields
    // keep string_views into it.
    static constexpr std::array<char, Pins* 4> text = [] {
        std::array<char, Pins * 4> t{};
        for (unsigned i = 0; i < Pins; ++i) {
            t[i * 4] = 'P';
            t[i * 4 + 1] = Port;
            // Pins 0..9 have one digit and a zero in the fourth place; pin 12 becomes '1', '2'.
            // This form reaches pin 19, and the widest port has 16 pins.
            t[i * 4 + 2] = static_cast<char>(i < 10 ? '0' + i : '1');
            t[i * 4 + 3] = static_cast<char>(i < 10 ? 0 : '0' + i - 10);
        }
        return t;
    }();
    static constexpr std::string_view name(unsigned i) { return {&text[i * 4], i < 10 ? 3u : 4u}; }
};

// A field per pin, `bits` wide: data and pull-up registers one bit, configurations one or two.
template <char Port, unsigned Pins, unsigned Bits>
constexpr std::array<Field, Pins> pin_fields() {
    std::array<Field, Pins> f{};
    for (unsigned i = 0; i < Pins; ++i)
        f[i] = {PinNames<Port, Pins>::name(i), static_cast<std::uint8_t>(i * Bits), static_cast<std::uint8_t>(Bits)};
    return f;
}

// Port F configures pins 0..4 with two bits and pins 5..8 with three (000 input, 001 output).
constexpr std::array<Field, 9> kPconfFields = [] {
    // Pin 5 starts at bit 10, after five two-bit fields, and pin 8 at 10 + 3 * 3 = 19. Its three
    // bits end at bit 21, the top of PCONF's writable mask 0x3FFFFF.
    std::array<Field, 9> f{};
    for (unsigned i = 0; i < 9; ++i)
        f[i] = {PinNames<'F', 9>::name(i), static_cast<std::uint8_t>(i < 5 ? 2 * i : 10 + 3 * (i - 5)),
                static_cast<std::uint8_t>(i < 5 ? 2 : 3)};
    return f;
}();

constexpr auto kPconaFields = pin_fields<'A', 10, 1>();
constexpr auto kPdataFields = pin_fields<'A', 10, 1>();
constexpr auto kPconbFields = pin_fields<'B', 11, 1>();
constexpr auto kPdatbFields = kPconbFields;
constexpr auto kPconcFields = pin_fields<'C', 16, 2>();
constexpr auto kPdatcFields = pin_fields<'C', 16, 1>();
constexpr auto kPcondFields = pin_fields<'D', 8, 2>();
constexpr auto kPdatdFields = pin_fields<'D', 8, 1>();
constexpr auto kPconeFields = pin_fields<'E', 9, 2>();
constexpr auto kPdateFields = pin_fields<'E', 9, 1>();
constexpr auto kPdatfFields = pin_fields<'F', 9, 1>();
constexpr auto kPcongFields = pin_fields<'G', 8, 2>();
constexpr auto kPdatgFields = pin_fields<'G', 8, 1>();
// clang-format off
constexpr Field kSpucrFields[] = {
    {"SPUCR0", 0, 1, "data bus D15..D0 pull-ups off"},
    {"SPUCR1", 1, 1, "data bus D31..D16 pull-ups off"},
    {"HZ_STOP", 2, 1, "pins high-impedance in stop mode"},
};
// clang-format on
// clang-format off
constexpr Field kExtintFields[] = {
    {"EINT0", 0, 3}, {"EINT1", 4, 3}, {"EINT2", 8, 3}, {"EINT3", 12, 3},
    {"EINT4", 16, 3}, {"EINT5", 20, 3}, {"EINT6", 24, 3}, {"EINT7", 28, 3},
};
// clang-format on
constexpr Field kExtintpndFields[] = {{"EINT4", 0, 1}, {"EINT5", 1, 1}, {"EINT6", 2, 1}, {"EINT7", 3, 1}};

constexpr std::uint32_t pins(unsigned port) { return (1u << kPins[port]) - 1; }
// What a data register reads at reset with nothing driving the pins: every pin high.
constexpr const char* kDataRead = "Data: the latch of output pins, the level of the others";
constexpr const char* kPullUps = "Pull-up disable, one bit per pin";

// clang-format off
constexpr Register kRegisters[] = {
    {.name = "PCONA", .offset = 0x00, .description = "Port A configuration: 0 output, 1 function", .reset = 0x3FF,
     .writable = pins(0), .fields = kPconaFields},
    {.name = "PDATA", .offset = 0x04, .description = kDataRead, .reset = pins(0), .writable = pins(0),
     .storage = Storage::Model, .fields = kPdataFields},
    {.name = "PCONB", .offset = 0x08, .description = "Port B configuration: 0 output, 1 function", .reset = 0x7FF,
     .writable = pins(1), .fields = kPconbFields},
    {.name = "PDATB", .offset = 0x0C, .description = kDataRead, .reset = pins(1), .writable = pins(1),
     .storage = Storage::Model, .fields = kPdatbFields},
    {.name = "PCONC", .offset = 0x10, .description = "Port C configuration: 00 input, 01 output, 10/11 functions",
     .reset = 0xAAAAAAAA, .writable = 0xFFFFFFFF, .fields = kPconcFields},
    {.name = "PDATC", .offset = 0x14, .description = kDataRead, .reset = pins(2), .writable = pins(2),
     .storage = Storage::Model, .fields = kPdatcFields},
    {.name = "PUPC", .offset = 0x18, .description = kPullUps, .writable = pins(2), .fields = kPdatcFields},
    {.name = "PCOND", .offset = 0x1C, .description = "Port D configuration: 00 input, 01 output, 10/11 functions",
     .writable = 0xFFFF, .fields = kPcondFields},
    {.name = "PDATD", .offset = 0x20, .description = kDataRead, .reset = pins(3), .writable = pins(3),
     .storage = Storage::Model, .fields = kPdatdFields},
    {.name = "PUPD", .offset = 0x24, .description = kPullUps, .writable = pins(3), .fields = kPdatdFields},
    {.name = "PCONE", .offset = 0x28, .description = "Port E configuration: 00 input, 01 output, 10/11 functions",
     .writable = 0x3FFFF, .fields = kPconeFields},
    {.name = "PDATE", .offset = 0x2C, .description = kDataRead, .reset = pins(4), .writable = pins(4),
     .storage = Storage::Model, .fields = kPdateFields},
    {.name = "PUPE", .offset = 0x30, .description = kPullUps, .writable = pins(4), .fields = kPdateFields},
    {.name = "PCONF", .offset = 0x34, .description = "Port F configuration: 000 input, 001 output, others functions",
     .writable = 0x3FFFFF, .fields = kPconfFields},
    {.name = "PDATF", .offset = 0x38, .description = kDataRead, .reset = pins(5), .writable = pins(5),
     .storage = Storage::Model, .fields = kPdatfFields},
    {.name = "PUPF", .offset = 0x3C, .description = kPullUps, .writable = pins(5), .fields = kPdatfFields},
    {.name = "PCONG", .offset = 0x40, .description = "Port G configuration: 00 input, 01 output, 10/11 functions",
     .writable = 0xFFFF, .fields = kPcongFields},
    {.name = "PDATG", .offset = 0x44, .description = kDataRead, .reset = pins(6), .writable = pins(6),
     .storage = Storage::Model, .fields = kPdatgFields},
    {.name = "PUPG", .offset = 0x48, .description = kPullUps, .writable = pins(6), .fields = kPdatgFields},
    {.name = "SPUCR", .offset = 0x4C, .description = "Special pull-up control", .reset = 0x4, .writable = 0x7,
     .fields = kSpucrFields},
    {.name = "EXTINT", .offset = 0x50,
     .description = "External interrupt triggers: 000 low, 001 high, 01x falling, 10x rising, 11x both edges",
     .writable = 0x77777777, .fields = kExtintFields},
    {.name = "EXTINTPND", .offset = 0x54, .description = "Which of EINT4..EINT7 asked: a written 1 clears",
     .writable = 0xF, .write_one_to_clear = true, .fields = kExtintpndFields},
};
// clang-format on
constexpr unsigned kCon[7] = {register_index(kRegisters, "PCONA"), register_index(kRegisters, "PCONB"),
                              register_index(kRegisters, "PCONC"), register_index(kRegisters, "PCOND"),
                              register_index(kRegisters, "PCONE"), register_index(kRegisters, "PCONF"),
                              register_index(kRegisters, "PCONG")};
constexpr unsigned kDat[7] = {register_index(kRegisters, "PDATA"), register_index(kRegisters, "PDATB"),
                              register_index(kRegisters, "PDATC"), register_index(kRegisters, "PDATD"),
                              register_index(kRegisters, "PDATE"), register_index(kRegisters, "PDATF"),
                              register_index(kRegisters, "PDATG")};
// Matches no register's index, so port_of() cannot find ports A and B in kPup; settle() tests for
// it before reading a pull-up register.
constexpr unsigned kNoPullUps = ~0u;  // ports A and B
constexpr unsigned kPup[7] = {kNoPullUps,
                              kNoPullUps,
                              register_index(kRegisters, "PUPC"),
                              register_index(kRegisters, "PUPD"),
                              register_index(kRegisters, "PUPE"),
                              register_index(kRegisters, "PUPF"),
                              register_index(kRegisters, "PUPG")};
constexpr unsigned EXTINT = register_index(kRegisters, "EXTINT"), EXTINTPND = register_index(kRegisters, "EXTINTPND");
constexpr char kPortLetters[] = "ABCDEFG";
// Each pin's field in its port's configuration register.
constexpr std::span<const Field> kConFields[7] = {kPconaFields, kPconbFields, kPconcFields, kPcondFields,
                                                  kPconeFields, kPconfFields, kPcongFields};
// EINT4..EINT7 ask in EXTINTPND's bits 0..3: a line's bit moved down by four.
static_assert(field(kExtintpndFields, "EINT4").lsb == 0 && field(kExtintpndFields, "EINT7").lsb == 3);
// EINT6 is 0x40 among the lines and 0x4 in EXTINTPND; EINT0..EINT3 are shifted out, as they have
// no bit there.
constexpr std::uint32_t pending_bits(std::uint32_t lines) { return lines >> 4; }

// Which port's register `index` is in `list`, or 7.
unsigned port_of(const unsigned (&list)[7], unsigned index) {
    // Seven stands for "not in the list" and is one past the last port, so a caller must test for
    // it or know that the register is listed.
    for (unsigned p = 0; p < 7; ++p)
        if (list[p] == index) return p;
    return 7;
}

}  // namespace

IoPorts::IoPorts(Diagnostics& diagnostics) : Device("I/O ports", "IOPORT", kRegisters, diagnostics) {
    // The latches take the data registers' reset values, and must be filled before settle() reads
    // them for output pins.
    for (unsigned p = 0; p < 7; ++p) dat_[p] = value(kDat[p]);
    settle();
}

std::uint32_t IoPorts::configuration(Port port) const { return value(kCon[index(port)]); }
std::uint32_t IoPorts::extintpnd() const { return value(EXTINTPND); }

PinMode IoPorts::mode(Port port, unsigned pin) const {
    const unsigned code = kConFields[index(port)][pin].get(configuration(port));
    // Ports A and B have a bit a pin: 0 output, 1 its function.
    if (port == Port::A || port == Port::B) return code ? PinMode::Function1 : PinMode::Output;
    // Relies on PinMode's values matching the register codes. Port F's three-bit codes beyond
    // Function3 all count as Function3.
    return static_cast<PinMode>(std::min(code, static_cast<unsigned>(PinMode::Function3)));
}

// Port G's second functions are the EINT inputs: the pin's level reaches the interrupt logic.
bool IoPorts::input_like(Port port, unsigned pin) const {
    const PinMode m = mode(port, pin);
    return m == PinMode::Input || (port == Port::G && m == PinMode::Function2);
}

// The first case that fits decides a pin: an output shows its latch, a pin in a function reads
// high, an input pulled low reads low, an enabled pull-up makes it high, and what is left floats.
// Ports A and B stop at the first two cases, because mode() gives them no inputs.
void IoPorts::settle() {
    for (unsigned p = 0; p < 7; ++p) {
        const Port port = static_cast<Port>(p);
        const std::uint32_t pull_ups_off = kPup[p] == kNoPullUps ? ~0u : value(kPup[p]);
        // Gathered in locals and stored after the loop, because a floating pin still needs its old
        // bit from levels_.
        std::uint32_t levels = 0, floating = 0;
        for (unsigned pin = 0; pin < kPins[p]; ++pin) {
            const std::uint32_t bit = 1u << pin;
            bool high = true;
            if (is_output(port, pin)) high = dat_[p] & bit;
            else if (!input_like(port, pin)) high = true;
            else if (pulled_low_[p] & bit) high = false;
            else if (kPup[p] != kNoPullUps && !(pull_ups_off & bit)) high = true;
            else {
                // With PUPG bit 2 set, an input PG2 that was pulled low and then released stays
                // low here; an enabled pull-up would bring it back high.
                high = levels_[p] & bit;  // floating: what the pin last had
                floating |= bit;
            }
            if (high) levels |= bit;
        }
        levels_[p] = levels;
        floating_[p] = floating;
    }
    update_external_interrupts();
}

// Edges are told one at a time through external_interrupt(), levels as a set of lines through
// external_levels() when that set changes. Pins of port G not in their EINT function are skipped,
// so they neither give an edge nor count as held.
void IoPorts::update_external_interrupts() {
    const std::uint32_t extint = value(EXTINT);
    std::uint32_t in_function = 0, held = 0;
    for (unsigned line = 0; line < 8; ++line) {
        const std::uint32_t bit = 1u << line;
        if (mode(Port::G, line) != PinMode::Function2) continue;
        in_function |= bit;
        const bool now = level(Port::G, line), before = eint_seen_ & bit;
        // Each line has four bits in EXTINT, three of them used: 0x200 gives EINT2 the code 2, a
        // falling edge.
        const unsigned code = kExtintFields[line].get(extint);
        bool edge = false;
        // An edge counts only if the line was already an EINT input at the last call. Switching a
        // pin to that function just records its level, so an outdated bit in eint_seen_ cannot
        // pass for an edge.
        if ((eint_in_function_ & bit) && now != before) {
            switch (code >> 1) {
                case 1: edge = before && !now; break;  // 01x falling
                case 2: edge = !before && now; break;  // 10x rising
                case 3: edge = true; break;            // 11x both
                default: break;                        // 00x: a level, below
            }
        }
        // Updated before external_interrupt() runs, so that a pin change made from within that
        // call does not find this same edge again.
        eint_seen_ = now ? eint_seen_ | bit : eint_seen_ & ~bit;
        if ((code == 0 && !now) || (code == 1 && now)) held |= bit;
        if (edge) {
            // Set before the call, so that whoever answers can already read in EXTINTPND which of
            // EINT4..EINT7 asked; the four share one interrupt source.
            if (line >= 4) set_value(EXTINTPND, value(EXTINTPND) | pending_bits(bit));
            external_interrupt(line);
        }
    }
    // Replaced only after the loop, whose edge test needs the set from the previous call.
    eint_in_function_ = in_function;
    // A held level sets its bit again on every pass, so a cleared bit returns for as long as the
    // line stays active.
    if (pending_bits(held)) set_value(EXTINTPND, value(EXTINTPND) | pending_bits(held));
    if (held != eint_held_) {
        eint_held_ = held;
        external_levels(held);
    }
}

std::uint32_t IoPorts::read_register(unsigned index, unsigned, bool effects) {
    // The result indexes the arrays unchecked, so the index must be a data register's; those are
    // the registers the table marks Storage::Model.
    const unsigned p = port_of(kDat, index);
    // A read without effects gives no warning. The key p * 32 + pin is unique to a pin (PG3 is
    // 195), and insert().second is true just the first time, so a pin is reported once.
    if (effects && floating_[p])
        for (unsigned pin = 0; pin < kPins[p]; ++pin)
            if ((floating_[p] >> pin & 1u) && warned_floating_.insert(p * 32 + pin).second)
                diagnostics().warn(std::string("P") + kPortLetters[p] + std::to_string(pin) +
                                   " read floating: an input " + "with its pull-up off (PUP" + kPortLetters[p] +
                                   ") and nothing driving it holds "
                                   "the level it last had");
    return levels_[p];
}

void IoPorts::write_register(unsigned index, unsigned, std::uint32_t value) {
    if (const unsigned p = port_of(kDat, index); p < 7) {
        // The latch also takes the bits of pins that are inputs now; they show on the pins once
        // those become outputs.
        dat_[p] = value;
        settle();
        data_written(static_cast<Port>(p), dat_[p]);
        return;
    }
    if (index == EXTINTPND) set_value(EXTINTPND, value | pending_bits(eint_held_));  // a level still held asks again
    // Needed for more than configuration writes: a pull-up can lift a floating pin, and a new
    // trigger in EXTINT can start or end a level request with no pin moving.
    settle();
    // A pull-up write is told as a configuration change of its port too; EXTINT and EXTINTPND
    // belong to no port and are not told.
    if (const unsigned p = port_of(kCon, index); p < 7) configuration_written(static_cast<Port>(p));
    else if (const unsigned q = port_of(kPup, index); q < 7) configuration_written(static_cast<Port>(q));
}

void IoPorts::pull_low(Port port, unsigned pin, bool low) {
    // Remembered whatever the pin's mode: on an output or a function pin the pull has no effect
    // until the pin becomes an input.
    std::uint32_t& pulled = pulled_low_[index(port)];
    pulled = low ? pulled | 1u << pin : pulled & ~(1u << pin);
    settle();
}

void IoPorts::model_state(StateArchive& archive) {
    // levels_ is kept as well as the inputs because a floating pin's level cannot be worked out
    // again. The eint_ words hold what was last seen and told; without them the next settle()
    // could find a false edge or miss a real one.
    archive(dat_, pulled_low_, levels_, floating_, eint_in_function_, eint_seen_, eint_held_, warned_floating_);
}

}  // namespace emu

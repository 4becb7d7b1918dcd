/*
 * Turns the requests of 26 sources into two processor outputs, IRQ and FIQ. Requests enter through
 * raise() and hold(), which set bits in pending_, while register writes change the mask, the mode
 * and the line enables. All these paths end in update(), which works out both outputs afresh and
 * calls a hook only when its output moves. The processor answers with serve() or serve_fiq(),
 * which mark a source in service and so drop that output. It stays down until a write to I_ISPC or
 * F_ISPC ends the service.
 */
#include "interrupt_controller.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>

namespace emu {
namespace {

// The sources in the order of their bits, as the pending, mode, mask and service registers name
// them; the mask has the global bit above them.
// clang-format off
constexpr Field kSourceFields[] = {
    {"ADC", 0, 1},     {"RTC", 1, 1},      {"UTXD1", 2, 1},     {"UTXD0", 3, 1},  {"SIO", 4, 1},
    {"IIC", 5, 1},     {"URXD1", 6, 1},    {"URXD0", 7, 1},     {"TIMER5", 8, 1}, {"TIMER4", 9, 1},
    {"TIMER3", 10, 1}, {"TIMER2", 11, 1},  {"TIMER1", 12, 1},   {"TIMER0", 13, 1}, {"UERR01", 14, 1},
    {"WDT", 15, 1},    {"BDMA1", 16, 1},   {"BDMA0", 17, 1},    {"ZDMA1", 18, 1}, {"ZDMA0", 19, 1},
    {"TICK", 20, 1},   {"EINT4567", 21, 1}, {"EINT3", 22, 1},   {"EINT2", 23, 1}, {"EINT1", 24, 1},
    {"EINT0", 25, 1},
};
// clang-format on
// Source n is bit n of every register that has a bit per source.
static_assert(std::size(kSourceFields) == InterruptController::kSources && [] {
    // Guards the order source_name() depends on: row 13 must sit at bit 13 and be one bit wide.
    // Swapping two rows stops the build here instead of giving a source the wrong name.
    for (unsigned n = 0; n < InterruptController::kSources; ++n)
        if (kSourceFields[n].lsb != n || kSourceFields[n].width != 1) return false;
    return true;
}());
constexpr auto kMaskFields = [] {
    std::array<Field, InterruptController::kSources + 1> fields{};
    std::copy(std::begin(kSourceFields), std::end(kSourceFields), fields.begin());
    fields.back() = {"GLOBAL", InterruptController::kSources, 1, "masks every source"};
    return fields;
}();
// clang-format off
constexpr Field kIntconFields[] = {
    {"F", 0, 1, "FIQ line disabled"},
    {"I", 1, 1, "IRQ line disabled"},
    {"V", 2, 1, "vectored mode off"},
};
// clang-format on
constexpr std::uint32_t kSourceBits = (1u << InterruptController::kSources) - 1;

// clang-format off
constexpr Register kRegisters[] = {
    {.name = "INTCON", .offset = 0x00, .description = "Interrupt control", .reset = 0x7, .writable = 0x7,
     .fields = kIntconFields},
    {.name = "INTPND", .offset = 0x04, .description = "Interrupt pending, one bit per source", .read_only = kSourceBits,
     .access = Access::ReadOnly, .storage = Storage::Model, .fields = kSourceFields},
    {.name = "INTMOD", .offset = 0x08, .description = "Interrupt mode: 1 FIQ, 0 IRQ", .writable = kSourceBits,
     .fields = kSourceFields},
    {.name = "INTMSK", .offset = 0x0C, .description = "Interrupt mask: 1 masked", .reset = 0x07FFFFFF,
     .writable = 0x07FFFFFF, .fields = kMaskFields},
    {.name = "I_PSLV", .offset = 0x10, .description = "IRQ priority of the slaves in each group", .reset = 0x1B1B1B1B,
     .writable = 0xFFFFFFFF},
    {.name = "I_PMST", .offset = 0x14, .description = "IRQ priority of the masters", .reset = 0x1F1B, .writable = 0x1FFF},
    {.name = "I_CSLV", .offset = 0x18, .description = "Current IRQ priority of the slaves in each group",
     .reset = 0x1B1B1B1B, .read_only = 0xFFFFFFFF, .access = Access::ReadOnly, .storage = Storage::Model},
    {.name = "I_CMST", .offset = 0x1C, .description = "Current IRQ priority of the masters", .reset = 0x1B,
     .read_only = 0xFF, .access = Access::ReadOnly, .storage = Storage::Model},
    {.name = "I_ISPR", .offset = 0x20, .description = "IRQ in service", .read_only = kSourceBits,
     .access = Access::ReadOnly, .storage = Storage::Model, .fields = kSourceFields},
    {.name = "I_ISPC", .offset = 0x24, .description = "IRQ pending clear: a written 1 ends the request and its service",
     .writable = kSourceBits, .access = Access::WriteOnly, .storage = Storage::Model, .write_one_to_clear = true,
     .fields = kSourceFields},
    {.name = "F_ISPR", .offset = 0x38, .description = "FIQ in service", .read_only = kSourceBits,
     .access = Access::ReadOnly, .storage = Storage::Model, .fields = kSourceFields},
    {.name = "F_ISPC", .offset = 0x3C, .description = "FIQ pending clear: a written 1 ends the request and its service",
     .writable = kSourceBits, .access = Access::WriteOnly, .storage = Storage::Model, .write_one_to_clear = true,
     .fields = kSourceFields},
};
// clang-format on
constexpr unsigned INTCON = register_index(kRegisters, "INTCON"), INTPND = register_index(kRegisters, "INTPND"),
                   INTMOD = register_index(kRegisters, "INTMOD"), INTMSK = register_index(kRegisters, "INTMSK"),
                   I_PSLV = register_index(kRegisters, "I_PSLV"), I_PMST = register_index(kRegisters, "I_PMST"),
                   I_CSLV = register_index(kRegisters, "I_CSLV"), I_CMST = register_index(kRegisters, "I_CMST"),
                   I_ISPR = register_index(kRegisters, "I_ISPR"), I_ISPC = register_index(kRegisters, "I_ISPC"),
                   F_ISPR = register_index(kRegisters, "F_ISPR"), F_ISPC = register_index(kRegisters, "F_ISPC");
constexpr Field kNonVectored = field(kIntconFields, "V"), kIrqDisabled = field(kIntconFields, "I"),
                kFiqDisabled = field(kIntconFields, "F");

}  // namespace

InterruptController::InterruptController(Diagnostics& diagnostics)
    : Device("interrupt controller", "INTC", kRegisters, diagnostics) {}

std::string_view InterruptController::source_name(unsigned source) {
    return source < kSources ? kSourceFields[source].name : "?";
}

std::uint32_t InterruptController::mask() const { return value(INTMSK); }
// The bit's sense is inverted: V set means vectored mode is off, so the reset value 0x7 starts in
// non-vectored mode.
bool InterruptController::vectored() const { return !kNonVectored.is_set(value(INTCON)); }

std::uint32_t InterruptController::read_register(unsigned index, unsigned, bool) {
    switch (index) {
        case INTPND: return pending_;
        case I_ISPR: return in_service_;
        case F_ISPR: return fiq_in_service_;
        // The order in force: a rotating order is not modelled, a fixed one is the one set. The
        // masters' register has nothing above the order (bits 15..8 have no value at reset).
        case I_CSLV: return value(I_PSLV);
        // With I_PMST at its reset value 0x1F1B this gives 0x1B, the reset value the table lists
        // for I_CMST.
        case I_CMST: return value(I_PMST) & 0xFF;
        default: return 0;
    }
}

void InterruptController::write_register(unsigned index, unsigned, std::uint32_t value) {
    if (index == I_ISPC) {  // ends the IRQ request and its service of each bit written 1
        // Taken before the two members change, as it records what was pending as an IRQ or in
        // service when the write came. With pending_ and the written value both 0x2000 and INTMOD
        // 0, ended is 0x2000; a 1 written for an idle source is left out.
        const std::uint32_t ended = ((pending_ & ~this->value(INTMOD)) | in_service_) & value;
        // Sources set to FIQ in INTMOD survive this clear. Putting held_ back in makes a level
        // request return at once, so an unmasked source interrupts again unless its line is let go
        // first.
        pending_ = (pending_ & ~(value & ~this->value(INTMOD))) | held_;
        in_service_ &= ~value;
        end_requests(ended);
    } else if (index == F_ISPC) {  // and F_ISPC the FIQ requests: each clears only its own mode's
        const std::uint32_t ended = ((pending_ & this->value(INTMOD)) | fiq_in_service_) & value;
        pending_ = (pending_ & ~(value & this->value(INTMOD))) | held_;
        fiq_in_service_ &= ~value;
        end_requests(ended);
    } else if ((index == I_PSLV || index == I_PMST) && !warned_priority_ &&
               (this->value(I_PSLV) != 0x1B1B1B1B || (this->value(I_PMST) & 0xFFF) != 0xF1B)) {
        // The flag keeps this to one report. Bit 12 of I_PMST plays no part in the test above:
        // 0x1F1B and 0x0F1B both give 0xF1B and pass as the default order.
        warned_priority_ = true;
        diagnostics().warn("interrupt priorities other than the default fixed order are not modelled");
    }
    // Needed for the other registers too: INTCON, INTMSK and INTMOD have no branch above, but a
    // write to them can raise or drop either output.
    update();
}

void InterruptController::raise(unsigned source) {
    if (source >= kSources) return;
    // Sampled before the bit is set, so a second raise() of a source still pending merges with the
    // first and watchers are not told again.
    const bool fresh = !(pending_ & (1u << source));
    pending_ |= 1u << source;
    if (fresh) requested(source);
    update();
}

void InterruptController::hold(unsigned source, bool held) {
    if (source >= kSources) return;
    const std::uint32_t bit = 1u << source;
    const bool fresh = held && !(pending_ & bit);
    // Letting go removes the bit from held_ only; a request already latched in pending_ stays
    // until it is cleared by a register write.
    held_ = held ? held_ | bit : held_ & ~bit;
    if (held) pending_ |= bit;
    if (fresh) requested(source);
    update();
}

// A source still held at its line asks again the moment its request is ended: for those who
// watch, that is a new request.
void InterruptController::end_requests(std::uint32_t ended) {
    if (!ended) return;
    // Told first, so a watcher sees the old request end before a held source's new one begins.
    // Ended 0x3 with held_ 0x2 gives requested(1) alone.
    cleared(ended);
    for (unsigned n = 0; n < kSources; ++n)
        if (ended & held_ & (1u << n)) requested(n);
}

namespace {

// The source the priority logic picks among `candidates`, or -1.
int highest(std::uint32_t candidates) { return candidates ? 31 - std::countl_zero(candidates) : -1; }

}  // namespace

// The highest numbered unmasked IRQ source wins: pending_ 0x2100 holds sources 13 and 8, and 31
// minus 18 leading zeros gives 13. The choice is made now, not when the line rose, so a request
// that came in between can win. The pending bit stays set, and in_service_ is not consulted, so
// call this only while the IRQ output is up.
int InterruptController::serve() {
    const int n = highest(pending_ & ~mask() & ~value(INTMOD));
    if (n >= 0) {
        in_service_ |= 1u << n;
        update();
    }
    return n;
}

int InterruptController::serve_fiq() {
    const int n = highest(pending_ & ~mask() & value(INTMOD));
    if (n >= 0) {
        fiq_in_service_ |= 1u << n;
        update();
    }
    return n;
}

void InterruptController::update() {
    const bool global = !(mask() & fw::BIT_GLOBAL);
    const std::uint32_t asking = pending_ & ~mask();
    // IRQs do not nest here: while one is in service even a higher source waits in pending_, and
    // the line rises for it once in_service_ is empty.
    const bool line =
        !kIrqDisabled.is_set(value(INTCON)) && global && in_service_ == 0 && (asking & ~value(INTMOD)) != 0;
    if (line != irq_) {
        // Stored before the hook runs, so that a call back into this class compares with the new
        // state and does not signal the same change twice.
        irq_ = line;
        irq_changed(line);
    }
    const std::uint32_t fast = global ? asking & value(INTMOD) : 0;
    const bool fiq_line_enabled = !kFiqDisabled.is_set(value(INTCON));
    const bool fiq = fast && fiq_line_enabled && fiq_in_service_ == 0;
    if (fast && !fiq_line_enabled && !warned_fiq_disabled_) {
        warned_fiq_disabled_ = true;
        // The loop ends because fast is nonzero here. It names the lowest numbered source asking,
        // whereas serve_fiq() picks the highest.
        unsigned n = 0;
        while (!(fast >> n & 1u)) ++n;
        diagnostics().warn("interrupt source " + std::string(source_name(n)) +
                           " is set to FIQ in INTMOD, but INTCON disables the FIQ line (bit 0): its request waits in "
                           "INTPND and the processor is never told");
    }
    if (fiq != fiq_) {
        fiq_ = fiq;
        fiq_changed(fiq);
    }
}

void InterruptController::model_state(StateArchive& archive) {
    archive(pending_, held_, in_service_, fiq_in_service_, irq_, fiq_, warned_priority_, warned_fiq_disabled_);
    constexpr std::uint32_t kAll = (1u << kSources) - 1;
    archive.check(((pending_ | held_ | in_service_ | fiq_in_service_) & ~kAll) == 0,
                  "requests of sources the controller does not have");
    // x & (x - 1) removes the lowest set bit, so none or one bit leaves zero: 0x2000 passes, while
    // 0x3000 leaves 0x2000 and fails.
    archive.check((in_service_ & (in_service_ - 1)) == 0, "more than one source in service");
}

}  // namespace emu

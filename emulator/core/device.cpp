/*
 * Expands a block's register table into one slot per byte of its address range, so that a
 * processor access becomes a lookup and a switch. The constructor does this once; the inline read
 * and write in the header then take the accesses that succeed, and whatever they cannot serve
 * falls through to the refusal functions here, which work out the reason again and report it.
 * Peeks and snapshots use the same slots and the same flat array of values. The virtual functions
 * a model may override have defaults here that fall back on that array.
 */
#include "core/device.hpp"

#include <algorithm>
#include <stdexcept>

namespace emu {
namespace {

// The bytes a register element spans: its widest access.
unsigned element_bytes(const Register& r) { return r.widths & kWord ? 4 : r.widths & kHalfWord ? 2 : 1; }
// The full word is a case of its own because shifting a 32-bit one by 32 is undefined; two bytes
// give (1 << 16) - 1 = 0xFFFF.
std::uint32_t width_mask(const Register& r) { return element_bytes(r) == 4 ? ~0u : (1u << (8 * element_bytes(r))) - 1; }

}  // namespace

Device::Device(std::string_view name, std::string_view identifier, std::span<const Register> registers,
               Diagnostics& diagnostics, std::string_view suffix)
    : name_(name), identifier_(identifier), suffix_(suffix), registers_(registers), diagnostics_(diagnostics) {
    // The furthest end of any register, since the table need not be sorted: four word elements at
    // 0x10 with stride 4 end at 0x10 + 3 * 4 + 4 = 0x20.
    std::uint32_t end = 0;
    for (const Register& r : registers_) end = std::max(end, r.offset + (r.count - 1) * r.stride + element_bytes(r));
    // Fresh slots hold kNone and Path::Refuse, so gaps between registers are refused without an
    // entry of their own.
    slots_.resize(end);
    for (std::size_t i = 0; i < registers_.size(); ++i) {
        const Register& r = registers_[i];
        // Taken before the insertion, so it is the index of element 0. Registers of every storage
        // get values, which keeps value() valid for model registers too.
        first_value_.push_back(static_cast<std::uint32_t>(values_.size()));
        values_.insert(values_.end(), r.count, r.reset);
        const Path model = r.read_effect != ReadEffect::None ? Path::ModelWithEffect
                           : r.live                          ? Path::ModelLive
                                                             : Path::Model;
        // A table register ignores read_effect and live: its read is a plain load of the kept
        // value.
        const Path read = r.storage == Storage::Absent || r.access == Access::WriteOnly ? Path::Refuse
                          : r.storage == Storage::Table                                 ? Path::Table
                                                                                        : model;
        const Path write = r.storage == Storage::Absent || r.access == Access::ReadOnly ? Path::Refuse
                           : r.storage == Storage::Table                                ? Path::Table
                                                                                        : Path::Model;
        for (std::uint32_t e = 0; e < r.count; ++e)
            for (unsigned b = 0; b < element_bytes(r); ++b) {
                Slot& s = slots_[r.offset + e * r.stride + b];
                if (s.index != kNone) throw std::logic_error(std::string(name) + ": registers overlap in the table");
                // Only byte 0 carries the widths. An access that starts inside a register
                // therefore fails the width test in read and write and ends in a refusal.
                s = {first_value_.back() + e,
                     r.writable,
                     r.write_one_to_clear,
                     static_cast<std::uint16_t>(i),
                     static_cast<std::uint16_t>(e),
                     static_cast<std::uint8_t>(b),
                     static_cast<std::uint8_t>(b == 0 ? r.widths : 0),
                     read,
                     write};
            }
    }
}

std::string Device::register_name(unsigned index, unsigned element) const {
    const Register& r = registers_[index];
    std::string name = std::string(r.name) + std::string(suffix_);
    if (r.count > 1) name += "[" + std::to_string(element) + "]";
    return name;
}

// An element register matches as its element 0 with suffix, or by its bare table name without one;
// other elements are not found and throw.
std::uint32_t Device::offset_of(std::string_view name) const {
    for (unsigned i = 0; i < registers_.size(); ++i)
        if (register_name(i) == name || (registers_[i].count > 1 && registers_[i].name == name))
            return registers_[i].offset;
    throw std::out_of_range(std::string(name_) + " has no register " + std::string(name));
}

std::optional<Device::RegisterAt> Device::register_at(std::uint32_t offset) const {
    const Slot* s = slot(offset);
    if (!s || s->index == kNone) return std::nullopt;
    return RegisterAt{s->index, s->element, s->byte};
}

void Device::refuse(Refusal kind, std::uint32_t offset, unsigned size, bool write, std::uint32_t value, const Slot* s) {
    const bool named = s && s->index != kNone;
    diagnostics_.refused(kind, base_ + offset, size, write, value,
                         named ? register_name(s->index, s->element) : std::string(),
                         named ? registers_[s->index].widths : 0u);
}

// Reached for whatever read did not serve, a stopped clock included. The tests run from no
// register at all, through the clock, to the register's own rules.
std::uint32_t Device::refuse_read(std::uint32_t offset, unsigned size, Time& stable_until) {
    stable_until = 0;  // a refused read is never polled idle
    const Slot* s = slot(offset);
    // An access into the middle of a register counts as hitting none, so the null slot keeps the
    // register's name out of the report.
    if (!s || s->index == kNone || s->byte != 0) {
        refuse(Refusal::Unimplemented, offset, size, false, 0, nullptr);
        return 0;
    }
    if ((s->widths & size) && s->read != Path::Refuse) {  // taken, but the clock is stopped
        refuse_gated(offset, size, false, 0, *s);
        // The peek leaves the read's effect undone, so a stopped block still shows its value but
        // nothing moves.
        return peek(offset).value_or(0);
    }
    const Register& r = registers_[s->index];
    Refusal kind = Refusal::Unimplemented;  // an absent register
    // Width comes before direction: a wrongly sized read of a write-only register is reported as
    // WrongWidth.
    if (r.storage != Storage::Absent && !(r.widths & size)) kind = Refusal::WrongWidth;
    else if (r.storage != Storage::Absent && r.access == Access::WriteOnly) kind = Refusal::WriteOnly;
    refuse(kind, offset, size, false, 0, s);
    return 0;
}

// Mirrors refuse_read; the value goes only into the report, and neither values_ nor write_register
// sees it.
void Device::refuse_write(std::uint32_t offset, std::uint32_t value, unsigned size) {
    const Slot* s = slot(offset);
    if (!s || s->index == kNone || s->byte != 0)
        return refuse(Refusal::Unimplemented, offset, size, true, value, nullptr);
    if ((s->widths & size) && s->write != Path::Refuse) return refuse_gated(offset, size, true, value, *s);
    const Register& r = registers_[s->index];
    Refusal kind = Refusal::Unimplemented;
    if (r.storage != Storage::Absent && !(r.widths & size)) kind = Refusal::WrongWidth;
    else if (r.storage != Storage::Absent && r.access == Access::ReadOnly) kind = Refusal::ReadOnly;
    refuse(kind, offset, size, true, value, s);
}

void Device::refuse_gated(std::uint32_t offset, unsigned size, bool write, std::uint32_t value, const Slot& s) {
    if (gated_reported_) return;
    gated_reported_ = true;
    diagnostics_.refused(Refusal::ClockOff, base_ + offset, size, write, value, register_name(s.index, s.element), 0,
                         clock_gate_);
}

// Setting the state it already has must change nothing, or a repeated stop would allow a second
// report. The flag changes before clock_switched, which reads it through clock_running().
void Device::set_clock(bool running) {
    if (running == clock_running_) return;
    clock_running_ = running;
    gated_reported_ = false;
    clock_switched();
}

// Answers only at a register's first byte and regardless of the clock. Live registers go through
// read_register as well, with effects false.
std::optional<std::uint32_t> Device::peek(std::uint32_t offset) {
    const Slot* s = slot(offset);
    if (!s || s->index == kNone || s->byte != 0) return std::nullopt;
    const Register& r = registers_[s->index];
    if (r.storage == Storage::Absent || r.access == Access::WriteOnly) return std::nullopt;
    if (r.storage == Storage::Table) return value(s->index, s->element);
    return read_register(s->index, s->element, false);
}

std::optional<std::uint8_t> Device::peek_byte(std::uint32_t offset) {
    const Slot* s = slot(offset);
    if (!s || s->index == kNone) return std::nullopt;
    // Steps back to the register's start, then shifts the wanted byte down: byte 2 of 0x11223344
    // is 0x22.
    const std::optional<std::uint32_t> v = peek(offset - s->byte);
    if (!v) return std::nullopt;
    return static_cast<std::uint8_t>(*v >> (8 * s->byte));
}

// Without an override a model register reads as its entry in values_, which is the reset value
// until the model calls set_value, because write does not store model writes.
std::uint32_t Device::read_register(unsigned index, unsigned element, bool) { return value(index, element); }

// A holding time of 0 pulls stable_until down to 0 in read, so a loop polling this register is not
// taken for idle.
std::uint32_t Device::read_live(unsigned index, unsigned element, Time& holds_until) {
    holds_until = 0;
    return read_register(index, element, true);
}

void Device::write_register(unsigned, unsigned, std::uint32_t) {}

void Device::nothing_answers(unsigned index, unsigned element, unsigned size) {
    const Register& r = registers_[index];
    diagnostics_.refused(Refusal::Unimplemented, base_ + r.offset + element * r.stride, size, false, 0);
}

void Device::state(StateArchive& archive) {
    archive.section(identifier_, state_layout(), [&] {
        std::size_t count = 0;  // the table's values, whatever an earlier, refused load left
        for (const Register& r : registers_) count += r.count;
        archive(values_, clock_running_, gated_reported_);
        archive.check(values_.size() == count, "the values of " + std::to_string(values_.size()) +
                                                   " registers where its table has " + std::to_string(count));
        // A register the table keeps has only what a write or the block itself sets: its other
        // bits hold their reset value, and none lies beyond its width.
        for (std::size_t i = 0; archive.loading() && i < registers_.size(); ++i) {
            const Register& r = registers_[i];
            // With 16 bits, writable 0x00FF and read_only 0x0F00, this is 0xF000: those bits must
            // still equal the reset value.
            const std::uint32_t kept_alone = ~(r.writable | r.read_only) & width_mask(r);
            for (std::uint32_t e = 0; r.storage == Storage::Table && e < r.count; ++e) {
                const std::uint32_t v = value(static_cast<unsigned>(i), e);
                archive.check((v & ~width_mask(r)) == 0 && (v & kept_alone) == (r.reset & kept_alone),
                              register_name(static_cast<unsigned>(i), e) + " holds bits no write sets");
            }
        }
        // Comes after the table's values, so on loading a model can already consult its registers
        // here.
        model_state(archive);
    });
}

void Device::check_loaded_state(StateArchive& archive) const {
    archive.checking(identifier_, [&] { check_loaded(archive); });
}

}  // namespace emu

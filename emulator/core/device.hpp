// A memory-mapped model: its registers as its table declares them (core/registers.hpp), and
// the generic path that applies the table to every access before the model sees it: an access
// where no register is, of a width the register does not take, a write to a read-only or a
// read of a write-only register is reported and refused; writes reach only the writable bits;
// registers the table keeps need no code at all. The model's own code is its behaviour.
#pragma once

#include "core/diagnostics.hpp"
#include "core/registers.hpp"
#include "core/state.hpp"
#include "core/time.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

class Device {
public:
    // `name` for messages ("interrupt controller"), `identifier` for descriptions of the chip
    // ("INTC"); `suffix` tells instances of one block apart in register names ("0": ULCON0).
    Device(std::string_view name, std::string_view identifier, std::span<const Register> registers,
           Diagnostics& diagnostics, std::string_view suffix = {});
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::string_view name() const { return name_; }
    std::string_view identifier() const { return identifier_; }
    std::span<const Register> registers() const { return registers_; }
    // "ULCON0", "KEYPAD[5]": a register's name with the instance's number (and its element).
    std::string register_name(unsigned index, unsigned element = 0) const;
    // Bytes from the first register to the end of the last: the bus region the device takes.
    std::uint32_t span() const { return static_cast<std::uint32_t>(slots_.size()); }
    // Where the bus placed it, for the addresses reports give.
    void place(std::uint32_t base) { base_ = base; }
    std::uint32_t base() const { return base_; }

    // An access of `size` bytes at `offset` as the processor makes it. `stable_until` is lowered
    // to the time until which the value read cannot change other than through a write or a
    // scheduled event (kNever when only those change it, 0 when the read has an effect or it
    // may change any time): a loop that polls only such registers is provably idle until then.
    std::uint32_t read(std::uint32_t offset, unsigned size, Time& stable_until);
    void write(std::uint32_t offset, std::uint32_t value, unsigned size);
    // What a read would give now, without its effects (no FIFO pops, nothing cleared, nothing
    // reported): the byte at `offset` of the register that holds it, nullopt where none does.
    std::optional<std::uint8_t> peek_byte(std::uint32_t offset);
    std::optional<std::uint32_t> peek(std::uint32_t offset);

    // For tests and tools: the offset of the register named `name` ("ULCON0"). Throws
    // std::out_of_range for a name the device does not have.
    std::uint32_t offset_of(std::string_view name) const;

    // The device's part of a snapshot: the values its table keeps, then the model's own state.
    void state(StateArchive& archive);
    // After the whole board was loaded: refuses a snapshot whose model state does not follow
    // from its registers and the other blocks (a damaged file).
    void check_loaded_state(StateArchive& archive) const;
    // The register that holds the byte at `offset` (its index in the table, the element, and
    // the byte's place in it), for traces and coverage; nullopt where none does.
    struct RegisterAt {
        unsigned index, element, byte;
    };
    std::optional<RegisterAt> register_at(std::uint32_t offset) const;

    // The block's clock as its gate lets it run (`gate` names it in reports: "the IIS clock,
    // CLKCON bit 14"); a block without a gate always runs. While it is stopped nothing clocks
    // the block's registers: a write is not taken in and a read gives what the register holds,
    // without the read's effect (a FIFO that does not move is not popped). Each such access is
    // refused; the first of each stop is reported, naming the gate.
    void set_clock_gate(std::string gate) { clock_gate_ = std::move(gate); }
    void set_clock(bool running);
    bool clock_running() const { return clock_running_; }

protected:
    // The value the table keeps for a Storage::Table register.
    std::uint32_t value(unsigned index, unsigned element = 0) const { return values_[first_value_[index] + element]; }
    void set_value(unsigned index, std::uint32_t v, unsigned element = 0) {
        values_[first_value_[index] + element] = v;
    }
    Diagnostics& diagnostics() const { return diagnostics_; }

    // A Storage::Model register's value; `effects` false for a look without side effects.
    virtual std::uint32_t read_register(unsigned index, unsigned element, bool effects);
    // A live register's read: its value and until when it holds (see read); 0, the default,
    // where the model cannot tell. One call, as a polling loop reads it.
    virtual std::uint32_t read_live(unsigned index, unsigned element, Time& holds_until);
    // A write has reached register `index`: for Storage::Model the written value (its writable
    // bits), for Storage::Table the value the table now keeps.
    virtual void write_register(unsigned index, unsigned element, std::uint32_t value);
    // Nothing answered the read of register `index` (a chip select not driven): reported as an
    // access to no register.
    void nothing_answers(unsigned index, unsigned element, unsigned size);
    // What the model keeps besides its table's values, saved and loaded alike; a model whose
    // state changes its layout raises state_layout, so that older snapshots are refused.
    virtual void model_state(StateArchive&) {}
    // Once the whole board is loaded from a snapshot: what the model derives from its registers
    // and other blocks (the clock) is what they give (StateArchive::check).
    virtual void check_loaded(StateArchive&) const {}
    virtual std::uint32_t state_layout() const { return 1; }
    // The block's clock has just stopped or started (clock_running() tells which); what the
    // model keeps of the time before still stands as it was, for it to bring up to date.
    virtual void clock_switched() {}

private:
    // How an access goes, worked out from the table once: the path a processor's access takes is
    // a lookup and a switch, and everything the chip would refuse leaves it.
    enum class Path : std::uint8_t { Refuse, Table, Model, ModelWithEffect, ModelLive };
    struct Slot {
        std::uint32_t value = 0;     // its place among the values the table keeps
        std::uint32_t writable = 0;  // the register's writable bits
        bool one_to_clear = false;
        std::uint16_t index = kNone;  // of the register in the table
        std::uint16_t element = 0;
        std::uint8_t byte = 0;    // of the register at this offset
        std::uint8_t widths = 0;  // sizes an access here may have: none but at a register's start
        Path read = Path::Refuse, write = Path::Refuse;
    };
    static constexpr std::uint16_t kNone = 0xFFFF;
    const Slot* slot(std::uint32_t offset) const { return offset < slots_.size() ? &slots_[offset] : nullptr; }
    std::uint32_t refuse_read(std::uint32_t offset, unsigned size, Time& stable_until);
    void refuse_write(std::uint32_t offset, std::uint32_t value, unsigned size);
    void refuse(Refusal kind, std::uint32_t offset, unsigned size, bool write, std::uint32_t value, const Slot* s);
    // An access the register would take, to a block whose clock is stopped.
    void refuse_gated(std::uint32_t offset, unsigned size, bool write, std::uint32_t value, const Slot& s);

    std::string_view name_, identifier_, suffix_;
    std::span<const Register> registers_;
    Diagnostics& diagnostics_;
    std::uint32_t base_ = 0;
    bool clock_running_ = true;
    bool gated_reported_ = false;  // in this stop of the clock
    std::string clock_gate_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> first_value_;
    std::vector<std::uint32_t> values_;
};

// The processor's path: inline, so that the bus's dispatch and the table's lookup are one.
inline std::uint32_t Device::read(std::uint32_t offset, unsigned size, Time& stable_until) {
    if (offset < slots_.size() && clock_running_) {
        const Slot& s = slots_[offset];
        if (s.widths & size) {
            switch (s.read) {
                case Path::Table: return values_[s.value];
                case Path::Model: return read_register(s.index, s.element, true);
                case Path::ModelWithEffect: stable_until = 0; return read_register(s.index, s.element, true);
                case Path::ModelLive: {
                    Time holds = 0;
                    const std::uint32_t v = read_live(s.index, s.element, holds);
                    stable_until = std::min(stable_until, holds);
                    return v;
                }
                case Path::Refuse: break;
            }
        }
    }
    return refuse_read(offset, size, stable_until);
}

inline void Device::write(std::uint32_t offset, std::uint32_t value, unsigned size) {
    if (offset < slots_.size() && clock_running_) {
        const Slot& s = slots_[offset];
        if (s.widths & size) {
            const std::uint32_t written = value & s.writable;
            if (s.write == Path::Table) {
                std::uint32_t& kept = values_[s.value];
                kept = s.one_to_clear ? kept & ~written : (kept & ~s.writable) | written;
                return write_register(s.index, s.element, kept);
            }
            if (s.write == Path::Model) return write_register(s.index, s.element, written);
        }
    }
    refuse_write(offset, value, size);
}

}  // namespace emu

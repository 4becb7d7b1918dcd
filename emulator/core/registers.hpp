// How a device model states its registers: once, in a table that the model's decode, the
// reports of accesses the chip would refuse, the idle-skip contract, the debugger's reads, the
// model tests and the generated SVD description all read.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace emu {

// The access sizes a register takes, as a set of these.
enum Width : std::uint8_t { kByte = 1, kHalfWord = 2, kWord = 4 };

enum class Access : std::uint8_t { ReadWrite, ReadOnly, WriteOnly };

// What a read does besides giving the value: takes the oldest entry of a FIFO, or clears it.
enum class ReadEffect : std::uint8_t { None, Pops, Clears };

// Who holds the register's value.
enum class Storage : std::uint8_t {
    Table,   // the table's generic path: a read gives it, a write sets its writable bits, then the model hears of it
    Model,   // the model's own state: it answers reads and takes writes
    Absent,  // the chip has the register but the model leaves it out: every access is reported
};

// A field of a register: what the model reads and sets its bits by, and what the SVD
// description and traces name them by. Each layout is written once, in the model's table.
struct Field {
    std::string_view name;
    std::uint8_t lsb;
    std::uint8_t width;
    std::string_view description = {};

    // The field's bits in its register.
    constexpr std::uint32_t mask() const { return (width >= 32 ? ~0u : (1u << width) - 1u) << lsb; }
    // The field's value in the register's `value`, counted from bit 0.
    constexpr std::uint32_t get(std::uint32_t value) const { return (value & mask()) >> lsb; }
    // `value` with the field made `field` (what does not fit its width is dropped).
    constexpr std::uint32_t set(std::uint32_t value, std::uint32_t field) const {
        return (value & ~mask()) | ((field << lsb) & mask());
    }
    // Whether any of its bits is set in `value`: a flag's state.
    constexpr bool is_set(std::uint32_t value) const { return (value & mask()) != 0; }
};

// The field `name` of a register's `fields`; a name the table lacks does not compile.
template <class Fields>
consteval Field field(const Fields& fields, std::string_view name) {
    for (const Field& f : fields)
        if (f.name == name) return f;
    throw "no field of that name in the table";
}
// The bits of every field of `fields` from `first` to `last`, in the table's order.
template <class Fields>
consteval std::uint32_t fields_mask(const Fields& fields, std::string_view first, std::string_view last) {
    std::uint32_t mask = 0;
    bool in = false;
    for (const Field& f : fields) {
        in = in || f.name == first;
        if (in) mask |= f.mask();
        if (in && f.name == last) return mask;
    }
    throw "no such run of fields in the table";
}

struct Register {
    std::string_view name;  // as in the processor's manual (an instance's number is added by the device)
    std::uint32_t offset;   // from the block's first register
    std::string_view description;
    std::uint32_t reset = 0;
    std::uint32_t writable = 0;   // bits a write sets; the others keep what they hold
    std::uint32_t read_only = 0;  // status bits the block sets; a read-modify-write leaves them alone
    Access access = Access::ReadWrite;
    // The S3C44B0X's special registers are word registers; a table says where one also takes
    // narrower accesses (and why), and where a board device's 8-bit bus takes only bytes.
    std::uint8_t widths = kWord;
    Storage storage = Storage::Table;
    ReadEffect read_effect = ReadEffect::None;
    // Its value changes as time passes, not only through writes and scheduled events: the model
    // says until when it holds (Device::read_live); 0 if it cannot tell.
    bool live = false;
    bool write_one_to_clear = false;  // a written 1 clears the bit, a 0 leaves it
    std::span<const Field> fields = {};
    std::uint32_t count = 1;  // like registers in a row: element n at offset + n * stride
    std::uint32_t stride = 4;
};

// The index of the register `name` in `table`; a name the table lacks does not compile.
template <std::size_t N>
consteval unsigned register_index(const Register (&table)[N], std::string_view name) {
    for (unsigned i = 0; i < N; ++i)
        if (table[i].name == name) return i;
    throw "no register of that name in the table";
}

}  // namespace emu

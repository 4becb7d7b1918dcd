#include "counting_loop.hpp"

#include <vector>

namespace emu {
namespace {

constexpr unsigned kRegisters = 15;
constexpr unsigned kLocations = kRegisters + CountingLoop::kMemorySlots;

// A value within one pass: a constant, or a location's value at the pass's start plus k.
struct Value {
    int loc = -1;
    std::uint32_t k = 0;
};

std::optional<Value> add(Value x, Value y) {
    if (x.loc >= 0 && y.loc >= 0) return std::nullopt;
    return Value{x.loc >= 0 ? x.loc : y.loc, x.k + y.k};
}

std::optional<Value> sub(Value x, Value y) {
    if (y.loc < 0) return Value{x.loc, x.k - y.k};
    if (x.loc == y.loc) return Value{-1, x.k - y.k};
    return std::nullopt;
}

std::uint32_t rotate_right(std::uint32_t v, unsigned n) { return n ? v >> n | v << (32 - n) : v; }

// The inverse of an odd number modulo 2^32 (Newton's iteration doubles the correct bits).
std::uint32_t inverse(std::uint32_t s) {
    std::uint32_t x = s;
    for (int i = 0; i < 5; ++i) x *= 2 - s * x;
    return x;
}

}  // namespace

std::uint32_t CountingLoop::cpsr_at(std::uint64_t m) const {
    const auto side = [&](int l, std::uint32_t k) { return (l >= 0 ? value(static_cast<unsigned>(l), m - 1) : 0) + k; };
    const std::uint32_t x = side(a, ka), y = side(b, kb);
    const std::uint32_t r = add ? x + y : x - y;
    const bool n = r >> 31, z = r == 0;
    const bool c = add ? (std::uint64_t{x} + y) >> 32 : x >= y;
    const bool v = add ? (~(x ^ y) & (x ^ r)) >> 31 : ((x ^ y) & (x ^ r)) >> 31;
    return (cpsr & 0x0FFFFFFFu) | std::uint32_t{n} << 31 | std::uint32_t{z} << 30 | std::uint32_t{c} << 29 |
           std::uint32_t{v} << 28;
}

std::optional<CountingLoop> analyse_counting_loop(
    std::uint32_t pc, std::span<const std::uint32_t> code, const std::array<std::uint32_t, 16>& registers,
    const std::function<std::optional<std::uint32_t>(std::uint32_t)>& read_word) {
    if (code.size() < 2 || (registers[15] & 0x20)) return std::nullopt;  // ARM code only
    const std::uint32_t end = pc + static_cast<std::uint32_t>(code.size() * 4);
    // The closing branch: BNE back to the start.
    const std::uint32_t last = code.back();
    const std::uint32_t last_pc = end - 4;
    const auto offset = static_cast<std::int32_t>(last << 8) >> 6;
    if ((last >> 28) != 0x1 || (last >> 24 & 0xF) != 0xA || last_pc + 8 + static_cast<std::uint32_t>(offset) != pc)
        return std::nullopt;

    CountingLoop loop;
    loop.cpsr = registers[15];
    Value value[kLocations];
    for (unsigned r = 0; r < kRegisters; ++r) {
        value[r] = {static_cast<int>(r), 0};
        loop.start[r] = registers[r];
    }
    std::vector<Value> addresses;
    bool flags = false;
    Value fa, fb;
    const auto concrete = [&](Value v) { return (v.loc >= 0 ? loop.start[static_cast<unsigned>(v.loc)] : 0) + v.k; };

    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
        const std::uint32_t insn = code[i];
        const std::uint32_t at = pc + static_cast<std::uint32_t>(i * 4);
        if (insn >> 28 != 0xE) return std::nullopt;  // conditional: it would read the flags
        const unsigned rn = insn >> 16 & 0xF, rd = insn >> 12 & 0xF;
        if (rd == 15) return std::nullopt;
        if ((insn >> 26 & 3) == 0) {  // data processing
            const bool immediate = insn >> 25 & 1, s = insn >> 20 & 1;
            if (!immediate && (insn & 0xFF0)) return std::nullopt;  // only an unshifted register
            Value op2;
            if (immediate) op2 = {-1, rotate_right(insn & 0xFF, 2 * (insn >> 8 & 0xF))};
            else if ((insn & 0xF) == 15) return std::nullopt;
            else op2 = value[insn & 0xF];
            const unsigned opcode = insn >> 21 & 0xF;
            if (opcode == 0xD) {  // MOV
                if (s) return std::nullopt;
                value[rd] = op2;
                continue;
            }
            if (rn == 15) return std::nullopt;
            const Value x = value[rn];
            std::optional<Value> result;
            bool is_add = false;
            switch (opcode) {
                case 0x4:
                case 0xB:
                    result = add(x, op2);
                    is_add = true;
                    break;  // ADD, CMN
                case 0x2:
                case 0xA: result = sub(x, op2); break;  // SUB, CMP
                case 0x3: result = sub(op2, x); break;  // RSB
                default: return std::nullopt;
            }
            // A comparison's flags are worked out from both sides; only a result kept must be a value.
            if (!result && opcode < 0x8) return std::nullopt;
            if (s) {
                flags = true;
                loop.add = is_add;
                fa = opcode == 0x3 ? op2 : x;
                fb = opcode == 0x3 ? x : op2;
            } else if (opcode >= 0x8) {
                return std::nullopt;  // a test without S is another instruction
            }
            if (opcode < 0x8) value[rd] = *result;
            continue;
        }
        // A word load or store at an immediate offset, without write-back.
        if ((insn >> 25 & 7) != 2 || !(insn >> 24 & 1) || (insn >> 21 & 3)) return std::nullopt;
        const std::uint32_t imm = insn & 0xFFF;
        const Value base = rn == 15 ? Value{-1, at + 8} : value[rn];
        const Value address{base.loc, (insn >> 23 & 1) ? base.k + imm : base.k - imm};
        const std::uint32_t a = concrete(address);
        if ((a & 3) || (a + 4 > pc && a < end)) return std::nullopt;
        addresses.push_back(address);
        unsigned slot = 0;
        while (slot < loop.slots && loop.address[slot] != a) ++slot;
        if (slot == loop.slots) {
            if (slot == CountingLoop::kMemorySlots) return std::nullopt;
            const std::optional<std::uint32_t> word = read_word(a);
            if (!word) return std::nullopt;  // a device, or no memory at all
            loop.address[slot] = a;
            loop.start[kRegisters + slot] = *word;
            value[kRegisters + slot] = {static_cast<int>(kRegisters + slot), 0};
            ++loop.slots;
        }
        if (insn >> 20 & 1) {
            value[rd] = value[kRegisters + slot];
        } else {
            value[kRegisters + slot] = value[rd];
            loop.stored[slot] = true;
        }
    }
    if (!flags) return std::nullopt;

    // Each location must move by the same step every pass: itself plus a constant, a constant it
    // already holds, or another such location as the last pass left it.
    const unsigned locations = kRegisters + loop.slots;
    bool known[kLocations] = {};
    for (unsigned l = 0; l < locations; ++l)
        if (value[l].loc == static_cast<int>(l)) {
            loop.step[l] = value[l].k;
            known[l] = true;
        }
    for (unsigned l = 0; l < locations; ++l) {
        if (known[l]) continue;
        const Value v = value[l];
        if (v.loc < 0) {
            if (loop.start[l] != v.k) return std::nullopt;
            loop.step[l] = 0;
        } else {
            const auto m = static_cast<unsigned>(v.loc);
            if (!known[m] || value[m].loc != v.loc) return std::nullopt;
            if (loop.start[l] != loop.start[m] - loop.step[m] + v.k) return std::nullopt;
            loop.step[l] = loop.step[m];
        }
    }
    for (const Value& address : addresses)
        if (address.loc >= 0 && loop.step[static_cast<unsigned>(address.loc)] != 0) return std::nullopt;

    // The pass that leaves is the first whose comparison comes out zero.
    loop.a = fa.loc;
    loop.ka = fa.k;
    loop.b = fb.loc;
    loop.kb = fb.k;
    const auto step_of = [&](Value v) { return v.loc >= 0 ? loop.step[static_cast<unsigned>(v.loc)] : 0u; };
    const std::uint32_t first = loop.add ? concrete(fa) + concrete(fb) : concrete(fa) - concrete(fb);
    const std::uint32_t step = loop.add ? step_of(fa) + step_of(fb) : step_of(fa) - step_of(fb);
    if (step == 0) loop.passes = first ? CountingLoop::kForever : 0;
    else if (step & 1) loop.passes = static_cast<std::uint32_t>(-first * inverse(step));
    else return std::nullopt;
    return loop;
}

}  // namespace emu

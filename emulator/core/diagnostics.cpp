/*
 * Turns trouble seen in a run into counters, kept records and one-line reports. Refusals,
 * misaligned accesses and unpredictable instructions are counted before their limit is tested, so
 * the totals go on after the lines stop. The place of an access comes from origin(), where a live
 * Initiator takes precedence over the processor's lookup, and describe() words it. Finished lines
 * leave through emit(), while state() carries counters and records through a snapshot.
 */
#include "diagnostics.hpp"

#include "state.hpp"

#include "address_range.hpp"

#include <cstdio>

namespace emu {
namespace {

// "8- and 32-bit": the sizes a register takes.
std::string widths_text(unsigned widths) {
    std::string text;
    for (unsigned size : {1u, 2u, 4u}) {
        if (!(widths & size)) continue;
        // ~(2 * size - 1) masks off this size and the smaller ones, so what is left tells whether
        // a larger one follows. With widths 7, size 2 still sees bit 4 and puts a comma, which
        // ends as "8-, 16- and 32-bit".
        if (!text.empty()) text += (widths & ~(2 * size - 1)) ? "-, " : "- and ";
        text += std::to_string(size * 8);
    }
    return text + "-bit";
}

}  // namespace

std::string describe(const AccessOrigin& o) {
    if (!o.initiator.empty()) return "by " + o.initiator;
    if (!o.exact) return "pc in the block at " + hex_address(o.pc) + (o.function.empty() ? "" : ", " + o.function);
    return "pc " + hex_address(o.pc) + (o.function.empty() ? "" : " in " + o.function);
}

void Diagnostics::emit(const std::string& line) {
    if (sink) sink(line);
    else std::fprintf(stderr, "s3cev40-emu: %s\n", line.c_str());
}

AccessOrigin Diagnostics::origin(std::uint32_t address, unsigned size, bool write) const {
    // Without this, an access by a DMA channel or the debugger would be blamed on the processor's
    // current code.
    if (!initiator_.empty()) return AccessOrigin{0, false, {}, initiator_};
    return locate ? locate(address, size, write) : AccessOrigin{};
}

void Diagnostics::refused(Refusal kind, std::uint32_t address, unsigned size, bool write, std::uint32_t value,
                          std::string_view register_name, unsigned widths, std::string_view detail) {
    ++refused_count_;
    ++counts_[static_cast<unsigned>(kind)];
    // The kinds share this limit: after 16 refusals of one kind, the first of another is counted
    // but neither kept nor printed. Returning here also spares the lookup in origin().
    if (refused_.size() >= kKeptAccesses) return;
    const AccessOrigin from = origin(address, size, write);
    // The name is copied because a view need not outlive the call. An initiator's access is kept
    // with pc 0.
    refused_.push_back({kind, address, size, write, value, from.pc, std::string(register_name)});
    const std::string bits = std::to_string(size * 8) + "-bit ";
    // Worded to run on into `where`: "8-bit read of " is followed by the register's name and
    // address, "8-bit read at " by the address alone.
    const std::string access = write
                                   ? bits + "write of " + hex_address(value) + (register_name.empty() ? " at " : " to ")
                                   : bits + "read " + (register_name.empty() ? "at " : "of ");
    const std::string where = (register_name.empty() ? "" : std::string(register_name) + " at ") + hex_address(address);
    const std::string by = " (" + describe(from) + ")";
    switch (kind) {
        case Refusal::Unimplemented:
            emit("unimplemented register: " + access + where + by +
                 (register_name.empty() ? "" : ": the model leaves this register out"));
            break;
        case Refusal::WrongWidth:
            emit("wrong access width: " + access + where + by + ", which takes " + widths_text(widths) +
                 " accesses: refused" + (write ? "" : ", it reads 0"));
            break;
        case Refusal::ReadOnly:
            emit("write to a read-only register: " + access + where + by + ": it has no effect" +
                 (detail.empty() ? "" : " (" + std::string(detail) + ")"));
            break;
        case Refusal::WriteOnly: emit("read of a write-only register: " + access + where + by + ": it reads 0"); break;
        case Refusal::ClockOff:
            emit("access to a block whose clock is off: " + access + where + by + ": " + std::string(detail) +
                 " is off, so the chip does not clock the block's registers: " +
                 (write ? "the write has no effect" : "the read gives what the register held") +
                 "; switch its clock on first (power_on)");
            break;
        case Refusal::NotSetUp: emit("bank not set up: " + access + where + by + ": " + std::string(detail)); break;
    }
}

void Diagnostics::misaligned(std::uint32_t address, unsigned size, bool write) {
    ++misaligned_count_;
    // The count already includes this access, so the 16th prints and the 17th does not.
    if (misaligned_count_ <= kKeptAccesses)
        emit("misaligned " + std::to_string(size * 8) + "-bit " + (write ? "write" : "read") + " at " +
             hex_address(address) + " (" + describe(origin(address, size, write)) +
             "): an ARM7TDMI rotates or drops the low address bits");
}

void Diagnostics::unpredictable(std::uint32_t pc, std::string_view what) {
    ++unpredictable_count_;
    if (unpredictable_count_ <= kKeptAccesses)
        emit("unpredictable instruction (" + describe({pc, true, function_at ? function_at(pc) : "", {}}) +
             "): " + std::string(what));
}

void Diagnostics::warn(const std::string& message) {
    // Past 64, a warning is neither kept nor printed, and no counter records it.
    if (warnings_.size() < 64) {
        warnings_.push_back(message);
        emit(message);
    }
}

void Diagnostics::state(StateArchive& archive) {
    archive.section("diagnostics", 2, [&] {
        archive(refused_count_, counts_, misaligned_count_, unpredictable_count_, warnings_);
        std::uint64_t n = refused_.size();
        archive(n);
        // On loading, n comes from the snapshot, so it is checked before it sizes the vector
        // below.
        archive.check(n <= kKeptAccesses,
                      "more refused accesses kept than the " + std::to_string(kKeptAccesses) + " it keeps");
        archive.check(refused_count_ >= n, "fewer refused accesses counted than kept");
        if (archive.loading()) refused_.assign(n, {});
        for (RefusedAccess& a : refused_) archive(a.kind, a.address, a.size, a.write, a.value, a.pc, a.register_name);
    });
}

}  // namespace emu

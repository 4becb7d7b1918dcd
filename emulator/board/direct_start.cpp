// The direct start: what the boot program would have done before main, done by the host. The
// clock and the memory controller set as it sets them, its loader placing the image and the
// memory images in SDRAM, its jump to main, and its vectors' jumps through the RAM slots.
#include "board/board.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace emu {

// The clock and the memory controller as our boot program leaves them (its boot_memory.h),
// written as it writes them.
void Board::set_up_as_the_boot_program_does() {
    bus.write(fw::LOCKTIME, BOOT_LOCKTIME, 4);
    bus.write(fw::PLLCON, BOOT_PLLCON, 4);
    bus.write(fw::BWSCON, (bus.read(fw::BWSCON, 4) & BOOT_BWSCON_PINS) | BOOT_BWSCON, 4);
    for (auto [address, value] :
         std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>{{fw::BANKCON1, BOOT_BANKCON1},
                                                                        {fw::BANKCON3, BOOT_BANKCON3},
                                                                        {fw::BANKCON6, BOOT_BANKCON6},
                                                                        {fw::REFRESH, BOOT_REFRESH},
                                                                        {fw::BANKSIZE, BOOT_BANKSIZE},
                                                                        {fw::MRSRB6, BOOT_MRSRB6}})
        bus.write(address, value, 4);
}

namespace {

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
        loaded_.push_back(
            {{seg.address, seg.memory_size}, "the image's section at " + hex_address(seg.address), false});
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

void Board::start_at_main() {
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

std::uint32_t Board::through_slot(Exception e, std::uint32_t slot) {
    const std::uint32_t handler = read_word(slot);
    if (is_handler(handler)) return handler;
    // The instruction as the boot program reports it, from the return address the entry set.
    const std::uint32_t pc = cpu.reg(Reg::Lr) - (e == Exception::DataAbort ? 8 : 4);
    char text[300];
    std::snprintf(
        text, sizeof text,
        "%s at pc 0x%08x: its RAM vector slot %.*s (0x%08x) holds 0x%08x, which is no handler (a handler lies "
        "word-aligned in SDRAM or the internal SRAM)",
        exception_name(e), pc, static_cast<int>(slot_name(slot).size()), slot_name(slot).data(), slot, handler);
    boot_stop_ = text;
    diagnostics.warn("the board stopped, as its boot program does: " + boot_stop_);
    cpu.request_stop();
    return kHaltAddress;
}

// The boot program's IRQ entry jumps through the slot of the source being served, or the IRQ
// exception's slot in non-vectored mode (`source` -1).
std::uint32_t Board::direct_irq_destination(int source) {
    return through_slot(Exception::Irq,
                        source < 0 ? fw::pISR_IRQ : fw::ISR_SOURCE_SLOTS + 4 * static_cast<std::uint32_t>(source));
}

// Every other exception through its own slot (an FIQ, vectored or not, through the FIQ slot).
void Board::connect_direct_exception_entry() {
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
}

}  // namespace emu

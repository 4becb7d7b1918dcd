// The direct start: what the boot program would have done before main, done by the host. The
// clock and the memory controller set as it sets them, and its loader placing the image and the
// memory images in SDRAM.
#include "board/board.hpp"

#include <cstring>
#include <stdexcept>

namespace emu {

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

}  // namespace emu

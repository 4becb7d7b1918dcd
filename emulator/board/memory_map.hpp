// The S3CEV40's memory map: where the processor finds its flash, SDRAM, internal memory,
// special registers and the board's own devices, where the loader places the memory images,
// and what the resident boot program sets up in SDRAM. Every address is the firmware's own, from
// its board and register headers (firmware_map.hpp, which the build generates from them): the
// emulated board and the image it runs cannot disagree on one.
#pragma once

#include "boot_memory.h"  // the boot program's stacks, plain numbers only
#include "core/address_range.hpp"
#include "firmware_map.hpp"

#include <cstdint>

namespace emu {

inline constexpr AddressRange kFlash{fw::ROM_START_ADDRESS, fw::ROM_SIZE};
inline constexpr AddressRange kSdram{fw::RAM_START_ADDRESS, fw::RAM_SIZE};
// The processor's internal memory with the cache off: the scratch pad up to the end of the
// cache's LRU area.
inline constexpr AddressRange kInternalSram{fw::SP_START_ADDRESS, fw::CACHE_LRU_END + 1 - fw::SP_START_ADDRESS};
// The S3C44B0X decodes its special registers in the first 4 MB of the device space; the rest
// of it is external banks, where the board's devices sit.
inline constexpr AddressRange kSpecialRegisterSpace{fw::DEVICES_START, 0x00400000};
// One handler address per exception and interrupt source, the boot program dispatches through.
inline constexpr AddressRange kVectorSlots{fw::ISR_STARTADDRESS, fw::pISR_USB + 4 - fw::ISR_STARTADDRESS};

// Memory images: slots of a fixed size from a base, one image each.
struct SlotArray {
    std::uint32_t base, slot_bytes, count;
    constexpr std::uint32_t slot(std::uint32_t n) const { return base + n * slot_bytes; }
    constexpr std::uint32_t end() const { return slot(count); }
    // Whether `address` is where slot n starts, and which n.
    constexpr bool starts_slot(std::uint32_t address) const {
        return address >= base && address < end() && (address - base) % slot_bytes == 0;
    }
    constexpr std::uint32_t index(std::uint32_t address) const { return (address - base) / slot_bytes; }
};
inline constexpr SlotArray kPictureSlots{fw::WALLPAPER_BASE, fw::WALLPAPER_SLOT, fw::WALLPAPER_COUNT};
inline constexpr SlotArray kSyllableBank{fw::SYLLABLE_BANK_BASE, fw::SYLLABLE_SLOT_SIZE, fw::SYLLABLE_BANK_SLOTS};
static_assert(kPictureSlots.end() <= kSyllableBank.base && kSyllableBank.end() <= kVectorSlots.base);
// SDRAM between the last picture and the syllable bank, which no memory image takes: tests and
// benchmarks put the arguments of their host calls there.
inline constexpr AddressRange kFreeBetweenImages{kPictureSlots.end(), kSyllableBank.base - kPictureSlots.end()};

// Stacks the boot program sets before it enters main (its boot_memory.h), each mode's below the
// next, under the RAM vector slots: the main flow's is the deepest (speech needs about 4 KB).
struct BootStacks {
    static constexpr std::uint32_t kFiq = BOOT_STACK_FIQ;
    static constexpr std::uint32_t kUnd = BOOT_STACK_UND;
    static constexpr std::uint32_t kAbt = BOOT_STACK_ABT;
    static constexpr std::uint32_t kIrq = BOOT_STACK_IRQ;
    static constexpr std::uint32_t kSys = BOOT_STACK_SYS;
    static constexpr std::uint32_t kSvc = BOOT_STACK_SVC;
};
static_assert(BootStacks::kFiq == kVectorSlots.base, "the stacks lie under the RAM vector slots");

// Never a firmware address (above the vector slots, below the end of SDRAM): a host call
// returns here, and main returning lands here too.
inline constexpr std::uint32_t kHaltAddress = fw::RAM_END_ADDRESS + 1 - 0x10;
static_assert(kHaltAddress >= kVectorSlots.end());

}  // namespace emu

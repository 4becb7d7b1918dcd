#include "arm_effects.hpp"

namespace emu {
namespace {

constexpr std::uint16_t kAll = 0x7FFF;

std::uint16_t bit(unsigned r) { return r < 15 ? static_cast<std::uint16_t>(1u << r) : 0; }

}  // namespace

bool writes_memory(std::uint32_t insn) {
    const bool load = insn >> 20 & 1;
    if ((insn >> 26 & 3) == 1) return !load;                                            // STR, STRB
    if ((insn >> 25 & 7) == 4) return !load;                                            // STM
    if ((insn >> 25 & 7) == 0 && (insn & 0x90) == 0x90 && (insn & 0x60)) return !load;  // STRH
    if ((insn & 0x0FB00FF0) == 0x01000090) return true;                                 // SWP, SWPB
    if ((insn >> 25 & 7) == 6) return !load;                                            // STC
    if ((insn >> 24 & 0xF) == 0xF) return true;                                         // SWI
    return false;
}

std::uint16_t registers_written(std::uint32_t insn) {
    if (insn >> 28 == 0xF) return kAll;
    const unsigned rn = insn >> 16 & 0xF, rd = insn >> 12 & 0xF;
    const bool load = insn >> 20 & 1;
    const bool write_back = (insn >> 21 & 1) || !(insn >> 24 & 1);
    switch (insn >> 25 & 7) {
        case 0:
            if ((insn & 0x0FC000F0) == 0x00000090) return bit(rn);                                // MUL, MLA
            if ((insn & 0x0F8000F0) == 0x00800090) return bit(rn) | bit(rd);                      // long multiplies
            if ((insn & 0x0FB00FF0) == 0x01000090) return bit(rd);                                // SWP
            if ((insn & 0x0FFFFFF0) == 0x012FFF10) return 0;                                      // BX
            if ((insn & 0x90) == 0x90) return (load ? bit(rd) : 0) | (write_back ? bit(rn) : 0);  // LDRH, STRH...
            [[fallthrough]];
        case 1: {
            if ((insn & 0x0FBF0FFF) == 0x010F0000) return bit(rd);  // MRS
            const unsigned opcode = insn >> 21 & 0xF;
            if (opcode >= 0x8 && opcode <= 0xB) return (insn >> 20 & 1) ? 0 : kAll;  // tests; MSR
            if (rd == 15 && (insn >> 20 & 1)) return kAll;                           // returns from an exception
            return bit(rd);
        }
        case 3:
            if (insn >> 4 & 1) return kAll;  // undefined on this processor
            [[fallthrough]];
        case 2: return (load ? bit(rd) : 0) | (write_back ? bit(rn) : 0);
        case 4:
            if (insn >> 22 & 1) return kAll;  // the user bank, or a return from an exception
            return static_cast<std::uint16_t>((load ? insn & kAll : 0) | ((insn >> 21 & 1) ? bit(rn) : 0));
        case 5: return (insn >> 24 & 1) ? bit(14) : 0;  // BL
        case 6: return (insn >> 21 & 1) ? bit(rn) : 0;  // LDC, STC
        default:
            if ((insn >> 24 & 1) == 0 && (insn >> 4 & 1) && load) return bit(rd);  // MRC (r15: the flags)
            return (insn >> 24 & 1) ? kAll : 0;                                    // SWI; CDP
    }
}

}  // namespace emu

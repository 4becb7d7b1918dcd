// The debugger's names for each mode's own registers (the probe's: sp_irq, r8_fiq, spsr_svc...)
// reach the registers the processor uses in that mode, whichever mode it is in meanwhile.
#include "front/debugger/debugger_access.hpp"

#include <gtest/gtest.h>

#include <string>

namespace emu {
namespace {

struct ModeBank {
    Mode mode;
    const char* suffix;  // of its registers' names; user and system mode share theirs
    bool fiq;            // r8..r12 of its own too
    bool spsr;
};
constexpr ModeBank kModes[] = {
    {kUsr, "usr", false, false}, {kSys, "usr", false, false}, {kFiq, "fiq", true, true},  {kIrq, "irq", false, true},
    {kSvc, "svc", false, true},  {kAbt, "abt", false, true},  {kUnd, "und", false, true},
};

// Values no register holds after a reset.
constexpr std::uint32_t kMark = 0xA5000000;

unsigned number(const std::string& name) {
    const std::optional<unsigned> n = debugger_register_number(name);
    EXPECT_TRUE(n) << "no register " << name;
    return n.value_or(0);
}
// The value the test gives the register of that name.
std::uint32_t marked(const std::string& name) { return kMark + 4 * number(name); }

TEST(DebuggerRegisters, EachModesNamesAreTheRegistersThatModeUses) {
    Board board;
    Cpu& cpu = board.cpu;
    const std::uint32_t held = kSvc | kCpsrI | kCpsrF;
    cpu.set_cpsr(held);
    // Written by name from supervisor mode, each a value of its own...
    for (unsigned n = kGdbRegisterCount; n < kGdbAllRegisterCount; ++n)
        ASSERT_TRUE(write_debugger_register(board, n, kMark + 4 * n)) << debugger_register_name(n);
    EXPECT_EQ(cpu.cpsr(), held) << "setting another mode's register left the processor in another mode";
    // ...each mode, entered, has its own.
    for (const ModeBank& m : kModes) {
        SCOPED_TRACE(m.suffix);
        const std::string s = m.suffix;
        cpu.set_cpsr(m.mode | kCpsrI | kCpsrF);
        EXPECT_EQ(cpu.reg(Reg::Sp), marked("sp_" + s));
        EXPECT_EQ(cpu.reg(Reg::Lr), marked("lr_" + s));
        if (m.spsr) { EXPECT_EQ(cpu.reg(Reg::Spsr), marked("spsr_" + s)); }
        for (unsigned r = 8; r <= 12; ++r) {
            const std::uint32_t fiq = marked("r" + std::to_string(r) + "_fiq");
            if (m.fiq) EXPECT_EQ(cpu.reg(static_cast<Reg>(r)), fiq);
            else EXPECT_NE(cpu.reg(static_cast<Reg>(r)), fiq) << "r" << r << " outside FIQ mode is FIQ mode's";
        }
    }
    // And the other way: what a mode sets itself is read by name from another mode.
    for (const ModeBank& m : kModes) {
        SCOPED_TRACE(m.suffix);
        cpu.set_cpsr(m.mode | kCpsrI | kCpsrF);
        cpu.set_reg(Reg::Lr, kMark + 0x100 + m.mode);
        cpu.set_cpsr(held);
        EXPECT_EQ(read_debugger_register(board, number(std::string("lr_") + m.suffix)), kMark + 0x100 + m.mode);
        EXPECT_EQ(cpu.cpsr(), held) << "reading another mode's register left the processor in another mode";
    }
}

TEST(DebuggerRegisters, NamesAndNumbersAgree) {
    for (unsigned n = 0; n < kGdbAllRegisterCount; ++n) {
        const std::string_view name = debugger_register_name(n);
        ASSERT_FALSE(name.empty()) << n;
        EXPECT_EQ(debugger_register_number(name), n) << name;
    }
    EXPECT_EQ(debugger_register_number("sp_hyp"), std::nullopt);
    EXPECT_TRUE(debugger_register_name(kGdbAllRegisterCount).empty());
}

}  // namespace
}  // namespace emu

// The register tables against the firmware's own register map and against the models, and the
// generic path's refusals: every register where s3c44b0x.h has it, every model reading its
// table's reset value at power-on, and each kind of access the chip would refuse reported by
// name, from the instruction that made it, without effect.
#include "register_access.hpp"

#include "board/board.hpp"
#include "board/host_call.hpp"
#include "core/arm_access.hpp"
#include "core/hook.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace emu;

namespace {

// Every register each device of the board declares, by name, with its address.
std::map<std::string, std::uint32_t> declared(const Board& board) {
    std::map<std::string, std::uint32_t> all;
    for (const Device* d : board.devices())
        for (unsigned i = 0; i < d->registers().size(); ++i)
            if (d->registers()[i].count == 1) all[d->register_name(i)] = d->base() + d->registers()[i].offset;
    return all;
}

TEST(RegisterTables, EveryRegisterIsWhereTheFirmwaresMapHasIt) {
    Board board;
    const std::map<std::string, std::uint32_t> tables = declared(board);
    std::map<std::string, std::uint32_t> firmware;
    for (const fw::SpecialRegister& r : fw::kSpecialRegisters) firmware[std::string(r.name)] = r.address;
    firmware["SEGS"] = fw::SEGS;
    for (const auto& [name, address] : firmware) {
        auto it = tables.find(name);
        ASSERT_NE(it, tables.end()) << name << " (s3c44b0x.h) is in no model's table";
        EXPECT_EQ(it->second, address) << name;
    }
    for (const auto& [name, address] : tables) EXPECT_TRUE(firmware.count(name)) << name << " is not the firmware's";
    const Device* keypad = &board.keypad;
    EXPECT_EQ(keypad->base(), fw::KEYPAD_ADDR);
}

TEST(RegisterTables, EveryModelReadsItsTablesResetValuesAtPowerOn) {
    Board board(BoardOptions{.start = Start::Reset});
    for (Device* d : board.devices())
        for (unsigned i = 0; i < d->registers().size(); ++i) {
            const Register& r = d->registers()[i];
            if (r.storage == Storage::Absent || r.access == Access::WriteOnly) continue;
            for (std::uint32_t e = 0; e < r.count; ++e)
                EXPECT_EQ(d->peek(r.offset + e * r.stride), r.reset) << d->register_name(i, e);
        }
    EXPECT_EQ(board.diagnostics.refused_count(), 0u) << "looks are not accesses";
}

TEST(RegisterTables, FieldsLieInsideTheirRegisterAndNamesAreUnique) {
    Board board;
    for (const Device* d : board.devices())
        for (unsigned i = 0; i < d->registers().size(); ++i) {
            const Register& r = d->registers()[i];
            EXPECT_EQ(r.writable & r.read_only, 0u) << d->register_name(i) << ": a bit both writable and read-only";
            std::uint32_t seen = 0;
            for (const Field& f : r.fields) {
                ASSERT_GT(f.width, 0u) << d->register_name(i) << "." << f.name;
                EXPECT_LE(f.lsb + f.width, 32u) << d->register_name(i) << "." << f.name;
                EXPECT_EQ(seen & f.mask(), 0u) << d->register_name(i) << "." << f.name << " overlaps another field";
                seen |= f.mask();
            }
        }
}

// What the models decode registers with: a field reads and writes its own bits and no other.
TEST(RegisterTables, AFieldGetsAndSetsItsOwnBitsOnly) {
    struct Case {
        Field field;
        std::uint32_t value, mask, got, set_to, after_set;
    };
    const Case cases[] = {
        {{"FLAG", 5, 1}, 0xFFFFFFDF, 0x20, 0, 1, 0xFFFFFFFF},
        {{"MIDDLE", 8, 8}, 0x12345678, 0xFF00, 0x56, 0x1AB, 0x1234AB78},  // what does not fit is dropped
        {{"TOP", 28, 4}, 0xA0000001, 0xF0000000, 0xA, 0x3, 0x30000001},
        {{"WHOLE", 0, 32}, 0xDEADBEEF, 0xFFFFFFFF, 0xDEADBEEF, 0x1, 0x1},
        {{}, 0xFFFFFFFF, 0, 0, 1, 0xFFFFFFFF},  // an empty field: a register without it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.name);
        EXPECT_EQ(c.field.mask(), c.mask);
        EXPECT_EQ(c.field.get(c.value), c.got);
        EXPECT_EQ(c.field.is_set(c.value), c.got != 0);
        EXPECT_EQ(c.field.set(c.value, c.set_to), c.after_set);
    }
    static constexpr Field kTable[] = {{"A", 0, 2}, {"B", 2, 3}, {"C", 8, 1}};
    static_assert(field(kTable, "B").lsb == 2 && fields_mask(kTable, "B", "C") == 0x11C);
}

// What a refused access is, where it comes from and what it does.
struct Refused {
    const char* what;
    std::uint32_t address;
    unsigned size;
    bool write;
    Refusal kind;
    const char* register_name;  // "" where no register is
};

TEST(RegisterTables, AccessesTheChipWouldRefuseAreReportedByNameAndHaveNoEffect) {
    const Refused cases[] = {
        {"a byte store to a port's data register", fw::PDATB, 1, true, Refusal::WrongWidth, "PDATB"},
        {"a byte read of the interrupt mask", fw::INTMSK, 1, false, Refusal::WrongWidth, "INTMSK"},
        {"a half-word write to the LCD controller", fw::LCDCON1, 2, true, Refusal::WrongWidth, "LCDCON1"},
        {"a word read of the keypad's 8-bit bank", fw::KEYPAD_ADDR, 4, false, Refusal::WrongWidth, "KEYPAD[0]"},
        {"clearing pending requests in INTPND", fw::INTPND, 4, true, Refusal::ReadOnly, "INTPND"},
        {"a write to the UART status", fw::UTRSTAT0, 4, true, Refusal::ReadOnly, "UTRSTAT0"},
        {"a write to a timer's count", fw::TCNTO3, 4, true, Refusal::ReadOnly, "TCNTO3"},
        {"reading back I_ISPC", fw::I_ISPC, 4, false, Refusal::WriteOnly, "I_ISPC"},
        {"reading back UTXH0", fw::UTXH0, 4, false, Refusal::WriteOnly, "UTXH0"},
        {"a write to the current priorities", fw::I_CSLV, 4, true, Refusal::ReadOnly, "I_CSLV"},
        {"a block the kiosk never uses", fw::ADCCON, 4, true, Refusal::Unimplemented, "ADCCON"},
        {"between two registers", fw::RTCCON + 4, 4, false, Refusal::Unimplemented, ""},
        {"no block at all", fw::DEVICES_START + 0x3F0000, 4, false, Refusal::Unimplemented, ""},
    };
    for (const Refused& c : cases) {
        Board board;
        std::vector<std::string> lines;
        board.diagnostics.sink = [&](const std::string& line) { lines.push_back(line); };
        const std::uint32_t mask_before = board.intc.mask(), latch_before = board.ports.latch(Port::B);
        if (c.write) board.bus.write(c.address, 0, c.size);
        else EXPECT_EQ(board.bus.read(c.address, c.size), 0u) << c.what << ": a refused read gives 0";
        ASSERT_EQ(board.diagnostics.refused_count(), 1u) << c.what;
        const RefusedAccess& r = board.diagnostics.refused_accesses()[0];
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(r.register_name, c.register_name) << c.what;
        EXPECT_EQ(r.address, c.address) << c.what;
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find(hex_address(c.address)), std::string::npos) << lines[0];
        if (*c.register_name) { EXPECT_NE(lines[0].find(c.register_name), std::string::npos) << lines[0]; }
        EXPECT_EQ(board.intc.mask(), mask_before) << c.what;
        EXPECT_EQ(board.ports.latch(Port::B), latch_before) << c.what;
    }
}

// A few instructions placed in SDRAM and run as a host call: a refused access is reported with
// the address of the very instruction that made it and its function, not its block's start.
TEST(RegisterTables, ARefusedAccessNamesTheInstructionThatMadeIt) {
    const std::uint32_t at = kFreeBetweenImages.base;
    const std::uint32_t code[] = {
        0xE59F1024,  // +0x00 ldr   r1, [pc, #0x24]   PCONA's block (the literal at +0x2C)
        0xE59F2024,  // +0x04 ldr   r2, [pc, #0x24]   INTMSK (+0x30)
        0xE591300C,  // +0x08 ldr   r3, [r1, #0xC]    PDATB: a word, as it should be
        0xE5C1300C,  // +0x0C strb  r3, [r1, #0xC]    PDATB: a byte, refused
        0xE1A00000,  // +0x10 nop
        0xE5D24000,  // +0x14 ldrb  r4, [r2]          INTMSK: refused
        0xE5D25000,  // +0x18 ldrb  r5, [r2]          the same access again: refused again, here
        0xE1D260B0,  // +0x1C ldrh  r6, [r2]          and as a half-word
        0xE4814004,  // +0x20 str   r4, [r1], #4      PCONA, post-indexed: allowed; r1 moves on
        0xE5C14008,  // +0x24 strb  r4, [r1, #8]      PDATB again, from the moved base
        0xE12FFF1E,  // +0x28 bx    lr
        fw::PCONA,   // +0x2C
        fw::INTMSK,  // +0x30
    };
    Board board;
    std::vector<std::string> lines;
    board.diagnostics.sink = [&](const std::string& line) { lines.push_back(line); };
    std::vector<std::uint8_t> bytes(sizeof code);
    std::memcpy(bytes.data(), code, sizeof code);
    board.load(
        ElfImage(at, {{at, bytes, static_cast<std::uint32_t>(bytes.size())}}, {}, {{"patched", at, 0x2C, true}}));
    begin_host_call(board, at, {});
    ASSERT_TRUE(finish_host_call(board, kTicksPerSecond));
    const std::uint32_t expected[] = {at + 0x0C, at + 0x14, at + 0x18, at + 0x1C, at + 0x24};
    ASSERT_EQ(board.diagnostics.refused_accesses().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(board.diagnostics.refused_accesses()[i].pc, expected[i]) << "report " << i;
        EXPECT_NE(lines[i].find("pc " + hex_address(expected[i]) + " in patched+0x"), std::string::npos) << lines[i];
    }
}

// The decoder alone, for the addressing forms the compiler uses.
TEST(RegisterTables, TheDecoderEvaluatesEveryAddressingForm) {
    struct Case {
        const char* what;
        std::uint32_t insn;
        DataAccess access;
        bool found;
    };
    // r0 = 0x100, r1 = 0x200, r2 = 3, flags Z set.
    const Case cases[] = {
        {"ldr pre-indexed, negative", 0xE5110004, {0x1FC, 4, false}, true},    // ldr r0, [r1, #-4]
        {"ldr post-indexed", 0xE4910004, {0x200, 4, false}, true},             // ldr r0, [r1], #4
        {"str register offset, shifted", 0xE7810102, {0x20C, 4, true}, true},  // str r0, [r1, r2, lsl #2]
        {"strh immediate", 0xE1C100B6, {0x206, 2, true}, true},                // strh r0, [r1, #6]
        {"ldrsb", 0xE1D100D1, {0x201, 1, false}, true},                        // ldrsb r0, [r1, #1]
        {"stmdb, the third register", 0xE921000E, {0x1FC, 4, true}, true},     // stmdb r1!, {r1-r3}
        {"ldmia, the second register", 0xE8900006, {0x104, 4, false}, true},   // ldmia r0, {r1, r2}
        {"swp's write", 0xE1010092, {0x200, 4, true}, true},                   // swp r0, r2, [r1]
        {"a condition that fails", 0x15910000, {0x200, 4, false}, false},      // ldrne r0, [r1]
        {"a condition that holds", 0x05910000, {0x200, 4, false}, true},       // ldreq r0, [r1]
        {"the wrong width", 0xE5D10000, {0x200, 4, false}, false},             // ldrb r0, [r1]
        {"a data operation", 0xE0810002, {0x200, 4, false}, false},            // add r0, r1, r2
    };
    for (const Case& c : cases) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &c.insn, 4);
        BlockState block{0x1000, bytes, {0x100, 0x200, 3}, 1u << 30 | 0x13};
        auto pc = instruction_of(block, c.access, std::nullopt, [](std::uint32_t) { return false; });
        EXPECT_EQ(pc.has_value(), c.found) << c.what;
        if (c.found && pc) { EXPECT_EQ(*pc, 0x1000u) << c.what; }
    }
}

TEST(Wiring, AHookTakesOneConnectionAndASignalMany) {
    Hook<void(int)> hook{"a test line"};
    int got = 0;
    hook.connect([&](int v) { got = v; });
    EXPECT_THROW(hook.connect([](int) {}), std::logic_error) << "a second end is a wiring fault";
    hook(5);
    EXPECT_EQ(got, 5);
    Signal<int> signal;
    int sum = 0;
    signal.connect([&](int v) { sum += v; });
    {
        const Connection second = signal.listen([&](int v) { sum += 10 * v; });
        signal(1);
    }
    signal(1);
    EXPECT_EQ(sum, 12) << "a listener is heard while its connection lasts, and no longer";
    Connection moved;
    {
        auto outlived = std::make_unique<Signal<int>>();
        Connection third = outlived->listen([&](int v) { sum += 100 * v; });
        moved = std::move(third);
        (*outlived)(1);
        EXPECT_TRUE(moved.connected());
    }
    EXPECT_EQ(sum, 112) << "a moved connection keeps its listener";
    EXPECT_FALSE(moved.connected()) << "its signal is gone";
    moved.reset();  // nothing left to take out
    Board board;
    EXPECT_THROW(board.iis.frames_out.connect([](Time, AudioFrame, std::uint64_t) {}), std::logic_error)
        << "the board has wired the codec to the IIS interface already";
    // The processor's loads have one observer at a time (a tool's, while it records).
    const auto observer = [](std::uint32_t) {};
    const AddressRange bank{kSyllableBank.base, kSyllableBank.end() - kSyllableBank.base};
    board.cpu.watch_first_loads(bank, observer);
    EXPECT_THROW(board.cpu.watch_first_loads(bank, observer), std::logic_error)
        << "a second observer would silently take the first one's place";
    board.cpu.watch_first_loads({}, {});
    EXPECT_NO_THROW(board.cpu.watch_first_loads(bank, observer));
}

}  // namespace

// Start-up on the real image: sys_init's register results, the RAM vector slots, the banner,
// the fatal-error path and the bump allocator.
#include "harness/board_fixture.hpp"

#include <regex>

using namespace boardtest;

namespace {

// One expected value, with the register spelled as text so that the same string looks up its
// address and labels a failure.
struct RegisterCase {
    const char* name;
    std::uint32_t expected;
};

class SystemTest : public BoardTest {};

TEST_F(SystemTest, SysInitLeavesTheRegistersAndClockAsStartUpRequires) {
    // The registers are compared in full below, so bits that sys_init merely kept from these
    // values would show up as a mismatch.
    poke32(emu::fw::PCONC, 0x12345678);  // PCONC and EXTINT hold something else before
    poke32(emu::fw::EXTINT, 0x77777777);
    call("sys_init");
    const RegisterCase cases[] = {
        {"WTCON", 0},
        {"INTMSK", 0x07FFFFFF},
        {"LOCKTIME", 0xFFF},
        {"PLLCON", 0x38021},
        {"CLKSLOW", 8},
        {"CLKCON", 0x7FF8},
        {"SBUSCON", 0x8000001B},
        {"SYSCFG", 0},
        {"I_PMST", 0x1F1B},
        {"I_PSLV", 0x1B1B1B1B},
        {"INTMOD", 0},
        {"INTCON", 1},
        {"PCONA", 0xFE},
        {"PCONB", 0x14F},
        {"PCONC", 0x5FF555FF},
        {"PUPC", 0x94FB},
        {"PCOND", 0xAAAA},
        {"PUPD", 0xFF},
        {"PCONE", 0x255A9},
        {"PUPE", 0x1FF},  // port_init 0x1FB, then uart0_init        {"PCONF", 0x251A},
        {"PUPF", 0x74},
        {"PCONG", 0xF5FF},
        {"PUPG", 0x30},
        {"SPUCR", 7},
        {"EXTINT", 0x22000220},
        {"UBRDIV0", 33},
        {"ULCON0", 3},
        {"UCON0", 5},
        {"UFCON0", 1},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports each
    // wrong register by name.
    for (const RegisterCase& c : cases) EXPECT_EQ(peek32(register_address(c.name)), c.expected) << c.name;
    // The firmware's own idea of its clock and the rate the emulated clock really runs at are
    // separate values. Delays and baud rates worked out from mclk would be wrong if the two
    // differed.
    EXPECT_EQ(peek32(symbol("mclk")), 64000000u);
    EXPECT_EQ(board->clock.mclk(), 64000000u);
    std::uint32_t cpsr = board->cpu.cpsr();
    EXPECT_EQ(cpsr & 0x1F, emu::kSvc);
    EXPECT_EQ(cpsr & emu::kCpsrI, 0u) << "IRQ enabled";
    EXPECT_NE(cpsr & emu::kCpsrF, 0u) << "FIQ disabled";
}

// Position matters: entry i stands for the vector slot at pISR_UNDEF + 4 * i, so ADC, at index 7,
// is 28 bytes past UNDEF. The nullptr keeps the later names aligned with their slots and is
// skipped by the loops. The names also build the isr_NAME_dummy symbols, so they must match the
// firmware's spelling.
const char* const kSlots[] = {
    "UNDEF", "SWI",   "PABORT", "DABORT", nullptr,  "IRQ",    "FIQ",    "ADC",      "RTC",    "UTXD1",  "UTXD0",
    "SIO",   "IIC",   "URXD1",  "URXD0",  "TIMER5", "TIMER4", "TIMER3", "TIMER2",   "TIMER1", "TIMER0", "UERR01",
    "WDT",   "BDMA1", "BDMA0",  "ZDMA1",  "ZDMA0",  "TICK",   "PB",     "ETHERNET", "TS",     "KEYPAD", "USB",
};

TEST_F(SystemTest, EverySlotButResetHoldsItsOwnDummy) {
    // The marker goes in before sys_init runs, so finding it afterwards shows that the reset slot
    // was passed over.
    poke32(emu::fw::pISR_RESET, 0xDEADBEEF);
    call("sys_init");
    EXPECT_EQ(peek32(emu::fw::pISR_RESET), 0xDEADBEEFu) << "pISR_RESET is not written";
    for (unsigned i = 0; i < std::size(kSlots); ++i) {
        if (!kSlots[i]) continue;
        std::uint32_t slot = emu::fw::pISR_UNDEF + 4 * i;
        // symbol gives the address of the dummy's code, which is what a slot must hold. Comparing
        // by name also catches two slots that were swapped.
        EXPECT_EQ(peek32(slot), symbol(std::string("isr_") + kSlots[i] + "_dummy")) << "slot " << kSlots[i];
    }
}

TEST_F(SystemTest, EachDummyNamesItselfInTheFatalMessage) {
    for (const char* slot : kSlots) {
        if (!slot) continue;
        // Each dummy ends in the fatal path, which does not come back, so each name needs a
        // freshly started board.
        start(false);
        call("sys_init");
        run_for(100 * emu::kTicksPerMs);  // the banner leaves the FIFO
        // Discards the banner, so that the comparison below sees only what the dummy sends.
        take_serial();
        std::string dummy = std::string("isr_") + slot + "_dummy";
        // The dummy is only begun and then given a fixed time to print, because waiting for its
        // return would never end.
        begin_call(dummy);
        run_for(20 * emu::kTicksPerMs);
        EXPECT_EQ(take_serial(), "\n\n*** ERROR FATAL: ejecutando " + dummy);
    }
}

// Lower case with no padding or prefix, as the banner prints addresses: 0x0C100000 becomes
// c100000. Eight digits and the terminator fit easily in the buffer.
std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

TEST_F(SystemTest, BannerMatchesTheImageByteForByte) {
    call("sys_init");
    run_for(100 * emu::kTicksPerMs);  // the transmitter drains the FIFO
    std::string banner = take_serial();

    // These symbols carry the figure itself as their value, so they are used directly and not read
    // through peek32 as mclk is.
    std::uint32_t code = symbol("_code_size"), data = symbol("_data_size"), total = symbol("_total_size");
    ASSERT_EQ(total, code + data);
    std::smatch m;
    // The build date, time and compiler version change from build to build, so the head of the
    // banner is matched by pattern only. The day may be padded with a space, as __DATE__ does.
    std::regex header(
        R"(^\*{43}\n\nViRo Firmware 0\.01\n[^\n]+\n\nCompilado: ([A-Z][a-z]{2} [ 0-9]\d \d{4}) \((\d\d:\d\d:\d\d)\)\n- Compilador \.{9} GCC ([^\n]+)\n)");
    ASSERT_TRUE(std::regex_search(banner, m, header)) << banner;
    // The matched head is copied in as it came, and the rest is rebuilt from the image's symbols.
    // Divisions truncate: a total of 100000 B would print as 97KB and 1% of the 8388608 B of RAM.
    // The end symbols point one past the last byte, hence the - 1.
    std::string expected = m[0].str() +
                           "- Plataforma ......... Embest S3CEV40"
                           "\n- CPU ................ S3C44B0X (ARM7TDMI)"
                           "\n- Memoria ROM ........ 2 MB"
                           "\n- Memoria RAM ........ 8 MB"
                           "\n- Memoria Cache ...... desactivada"
                           "\n- Reloj .............. 64 MHz\n"
                           "\nMemoria total usada: " +
                           std::to_string(total / 1024) + "KB (" + std::to_string(total) + " B, " +
                           std::to_string(total * 100 / 8388608) +
                           "%)"
                           "\n- Programa ........... " +
                           std::to_string(code / 1024) + "KB (" + std::to_string(code) +
                           " B)"
                           "\n    Dir. de inicio ... 0x" +
                           hex(symbol("_code_start")) + "\n    Dir. de fin ...... 0x" + hex(symbol("_code_end") - 1) +
                           "\n- Datos globales ..... " + std::to_string(data / 1024) + "KB (" + std::to_string(data) +
                           " B)"
                           "\n    Dir. de inicio ... 0x" +
                           hex(symbol("_data_start")) + "\n    Dir. de fin ...... 0x" + hex(symbol("_data_end") - 1) +
                           "\n*******************************************\n";
    EXPECT_EQ(banner, expected);
    EXPECT_EQ(symbol("_code_start"), 0x0C100000u);
}

TEST_F(SystemTest, FatalErrorReportsOnceAndBlinksForEver) {
    std::vector<std::string> warnings;
    // Collects the emulator's warnings from here on, so that the last check can show that the
    // blinking caused none.
    board->diagnostics.sink = [&](const std::string& w) { warnings.push_back(w); };
    call("uda1341ts_init");  // the L3 lines at rest, high, as the kiosk leaves them
    call("sys_init");
    run_for(100 * emu::kTicksPerMs);
    take_serial();
    // Raises the exception directly, so the path through the vector slot to the dummy is tested
    // without planting an undefined instruction.
    board->cpu.raise(emu::Exception::Undefined);
    run_for(200 * emu::kTicksPerMs);
    EXPECT_EQ(take_serial(), "\n\n*** ERROR FATAL: ejecutando isr_UNDEF_dummy") << "no line feed follows";
    // Snapshots of the running counts. Both must grow again during the next 200 ms, which tells
    // endless blinking from a burst that stops.
    std::uint64_t toggles = board->leds.toggles(), writes = board->segments.writes();
    EXPECT_GT(toggles, 2u);
    run_for(200 * emu::kTicksPerMs);
    EXPECT_GT(board->leds.toggles(), toggles + 2);
    EXPECT_GT(board->segments.writes(), writes + 1);
    EXPECT_EQ(take_serial(), "") << "the message is sent once";
    EXPECT_EQ(board->cpu.cpsr() & 0x1F, emu::kUnd) << "it never returns from the exception";
    // With IRQs masked, no interrupt handler can run in the middle of the fatal loop.
    EXPECT_NE(board->cpu.cpsr() & emu::kCpsrI, 0u);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << "the blink drives L3MODE and L3CLOCK low together, which begins no transfer: "
                                  << warnings.front();
}

TEST_F(SystemTest, GetmemAlignsUpAndAdvances) {
    // The mangled name of a file-local variable. symbol gives the variable's address, and peek32
    // then reads the pointer stored there.
    std::uint32_t heap_base = symbol("_ZL9heap_base");
    EXPECT_EQ(peek32(heap_base), symbol("end")) << "the heap starts at the end of the image";
    const std::uint32_t k = emu::kFreeBetweenImages.base;
    // Starts three bytes past an aligned address to force rounding. getmem(5) rounds k + 3 up to k
    // + 4 and leaves the heap at k + 9, and getmem(0) then rounds that to k + 12 and reserves
    // nothing.
    poke32(heap_base, k + 3);
    EXPECT_EQ(call("getmem", {5}), k + 4);
    EXPECT_EQ(call("getmem", {0}), k + 12);
    EXPECT_EQ(call("getmem", {0}), k + 12) << "getmem(0) leaves the aligned pointer as the next result";
}

TEST_F(SystemTest, SleepSetsOnlyTheIdleBitAndTheProcessorStops) {
    call("sys_init");
    call("sleep");
    // sys_init left 0x7FF8, so 0x7FFC differs in one bit, 0x4, and the other clock enables are
    // unchanged.
    EXPECT_EQ(peek32(emu::fw::CLKCON), 0x7FFCu);
    EXPECT_TRUE(board->clock.idle());
    // Virtual time still advances in run_for, so an unchanged instruction count means that the
    // processor is stopped and not just looping.
    std::uint64_t instructions = board->cpu.instructions();
    run_for(emu::kTicksPerMs);
    EXPECT_EQ(board->cpu.instructions(), instructions) << "no instruction runs until an interrupt wakes it";
}

}  // namespace

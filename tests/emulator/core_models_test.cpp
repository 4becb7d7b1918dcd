// The scheduler and the first on-chip models, alone: registers written, time advanced,
// results compared with what the processor's manual says.
#include "core/scheduler.hpp"
#include "front/script.hpp"
#include "soc/clock_power.hpp"
#include "soc/interrupt_controller.hpp"
#include "soc/io_ports.hpp"
#include "soc/uart.hpp"

#include <gtest/gtest.h>

using namespace emu;

namespace {

TEST(Scheduler, RunsDueEventsInTimeOrderAndSkipsCancelledOnes) {
    Scheduler s;
    std::string order;
    s.at(30, [&] { order += 'c'; });
    auto b = s.at(20, [&] { order += 'x'; });
    s.at(10, [&] { order += 'a'; });
    s.at(10, [&] { order += 'b'; });  // same time: scheduling order
    s.cancel(b);
    EXPECT_EQ(s.next_due(), 10u);
    s.advance_to(25);
    s.run_due();
    EXPECT_EQ(order, "ab");
    EXPECT_EQ(s.next_due(), 30u);
    Event e(s);
    e.at(40, [&] { order += 'e'; });
    e.at(35, [&] { order += 'f'; });  // replaces the first
    s.advance_to(100);
    s.run_due();
    EXPECT_EQ(order, "abcf");
    EXPECT_FALSE(e.pending());
}

TEST(Durations, ParseTheScriptUnits) {
    EXPECT_EQ(parse_duration("1.5s"), 3 * kTicksPerSecond / 2);
    EXPECT_EQ(parse_duration("30ms"), 30 * kTicksPerMs);
    EXPECT_EQ(parse_duration("250us"), 250 * kTicksPerUs);
    EXPECT_EQ(parse_duration("2"), 2 * kTicksPerSecond);
    EXPECT_FALSE(parse_duration("fast"));
    EXPECT_FALSE(parse_duration("-1s"));
    EXPECT_FALSE(parse_duration("3 days"));
}

TEST(Durations, PrintAsAPersonWritesThem) {
    const std::pair<Time, const char*> cases[] = {
        {2 * kTicksPerSecond, "2s"},       {3 * kTicksPerSecond / 2, "1.5s"}, {250 * kTicksPerMs, "250ms"},
        {10 * kTicksPerSecond, "10s"},     {600 * kTicksPerSecond, "600s"},   {1234567 * kTicksPerUs, "1.235s"},
        {25 * kTicksPerUs / 2, "12.5us"},  {kTicksPerMs, "1ms"},              {0, "0s"},
    };
    for (const auto& [t, text] : cases) {
        EXPECT_EQ(format_duration(t), text);
        EXPECT_NEAR(static_cast<double>(*parse_duration(format_duration(t))), static_cast<double>(t), t / 1000.0) << text;
    }
}

TEST(ClockPower, PllMakesTheProcessorClockOnceWritten) {
    ClockPower clock;
    std::uint64_t seen = 0;
    clock.on_mclk_change([&](std::uint64_t hz) { seen = hz; });
    EXPECT_EQ(clock.mclk(), 8'000'000u) << "the crystal drives the processor until PLLCON is written";
    struct Case { std::uint32_t pllcon; std::uint64_t hz; };
    for (Case c : {Case{0x38021, 64'000'000}, Case{0x5C0A1, 33'333'333}, Case{0x38020, 128'000'000},
                   Case{0x38023, 16'000'000}}) {
        clock.write(0x0, c.pllcon, 4);
        EXPECT_EQ(clock.mclk(), c.hz) << std::hex << c.pllcon;
    }
    EXPECT_EQ(seen, 16'000'000u);
    clock.write(0x8, 0x18, 4);  // slow mode, SLOW_VAL 8: 8 MHz / 16
    EXPECT_EQ(clock.mclk(), 500'000u);
}

TEST(InterruptController, PendingMaskAndVectoredPriority) {
    Diagnostics d;
    InterruptController intc(d);
    bool line = false;
    intc.on_irq_change = [&](bool high) { line = high; };
    intc.write(0x00, 1, 4);            // vectored, IRQ on
    intc.write(0x0C, 0x07FFFFFF, 4);   // all masked
    intc.raise(20);
    intc.raise(13);
    EXPECT_EQ(intc.pending(), (1u << 20) | (1u << 13));
    EXPECT_FALSE(line) << "masked";
    intc.write(0x0C, ~((1u << 26) | (1u << 20) | (1u << 13)) & 0x07FFFFFF, 4);
    EXPECT_TRUE(line);
    EXPECT_EQ(intc.serve(), 20) << "the higher source number wins in the default order";
    EXPECT_FALSE(line) << "no other request while one is in service";
    EXPECT_EQ(*intc.read(0x20, 4), 1u << 20);
    intc.write(0x24, 1u << 20, 4);     // I_ISPC
    EXPECT_TRUE(line) << "the timer is still pending";
    EXPECT_EQ(intc.serve(), 13);
    intc.write(0x24, 1u << 13, 4);
    EXPECT_FALSE(line);
    intc.raise(13);
    intc.write(0x0C, 0x07FFFFFF & ~(1u << 13), 4);  // global bit masked
    EXPECT_FALSE(line);
}

TEST(IoPorts, DataReadsLatchForOutputsAndPinsOtherwise) {
    Diagnostics d;
    InterruptController intc(d);
    IoPorts ports(intc);
    ports.write(0x40, 0xF5FF, 4);        // PCONG: PG0..3 EINT, PG4/5 outputs, PG6/7 EINT
    ports.write(0x50, 0x22000220, 4);    // EINT1 falling edge
    ports.write(0x44, 0x00, 4);          // latch 0: only the outputs PG4, PG5 read it
    EXPECT_EQ(*ports.read(0x44, 4), 0xCFu);
    ports.set_input(Port::G, 1, false);  // falling edge on EINT1
    EXPECT_EQ(intc.pending(), 1u << 24);
    EXPECT_EQ(*ports.read(0x44, 4) & 2, 0u);
    ports.set_input(Port::G, 1, true);   // rising: no new request
    intc.write(0x24, ~0u, 4);
    EXPECT_EQ(intc.pending(), 0u);
    ports.write(0x50, 0x0000, 4);        // EINT4 low level
    ports.set_input(Port::G, 4, false);
    EXPECT_EQ(intc.pending(), 0u) << "PG4 is an output, not EINT4";
    ports.write(0x40, 0xFFFF, 4);
    ports.set_input(Port::G, 5, false);
    EXPECT_EQ(ports.extintpnd(), 1u << 1);
    EXPECT_EQ(intc.pending(), 1u << 21);
}

TEST(Uart, BytesLeaveAtTheBaudRateAndTheFifoReportsFull) {
    Scheduler s;
    Diagnostics d;
    d.sink = [](const std::string&) {};
    ClockPower clock;
    clock.write(0x0, 0x38021, 4);
    Uart uart("UART0", s, clock, d);
    uart.write(0x00, 3, 4);
    uart.write(0x08, 1, 4);
    uart.write(0x28, 33, 4);  // 64 MHz / (16 x 34) = 117,647 bit/s
    std::string sent;
    std::vector<Time> when;
    uart.on_transmit = [&](std::uint8_t b) { sent.push_back(static_cast<char>(b)); when.push_back(s.now()); };
    for (char c : std::string("0123456789ABCDEFG")) uart.write(0x20, static_cast<std::uint8_t>(c), 4);
    // One byte went straight to the shifter: 16 wait in the FIFO, which reads full.
    EXPECT_EQ(*uart.read(0x18, 4), 0x200u);
    s.run_until(s.now() + kTicksPerSecond);
    EXPECT_EQ(sent, "0123456789ABCDEFG");
    const Time frame = 10 * 16 * 34 * ticks_per_cycle(64'000'000);
    EXPECT_EQ(when[0], frame);
    EXPECT_EQ(when[16], 17 * frame);

    uart.send_to_board(std::string(20, 'x'));
    s.run_until(s.now() + kTicksPerSecond);
    EXPECT_EQ(*uart.read(0x18, 4) & 0x10F, 0x100u) << "16 bytes: count reads 0, full bit set";
    EXPECT_EQ(uart.overruns(), 4u) << "the bytes that found the FIFO full are lost";
    EXPECT_EQ(*uart.read(0x24, 4), static_cast<std::uint32_t>('x'));
    EXPECT_EQ(*uart.read(0x18, 4), 15u);
}

TEST(Script, ParsesQuotedTextWithEscapesAndReportsBadLines) {
    auto lines = parse_script("# comment\nwait 1s\ntype \"12\\r\\n\\x41\" # typed\n\nexpect \"a \\\"b\\\"\" within 2s\n", "t.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].command, "wait");
    EXPECT_EQ(lines[1].args[0], "12\r\nA");
    EXPECT_EQ(lines[1].number, 3u);
    EXPECT_EQ(lines[2].args, (std::vector<std::string>{"a \"b\"", "within", "2s"}));
    EXPECT_THROW(parse_script("type \"open\n", "t.txt"), std::runtime_error);
    EXPECT_THROW(parse_script("type \"\\q\"\n", "t.txt"), std::runtime_error);
    EXPECT_THROW(parse_script("type \"\\x4\"\n", "t.txt"), std::runtime_error);
}

}  // namespace

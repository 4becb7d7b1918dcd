// Bridge DMA channel 0 alone with the IIS interface it serves: the fields as the firmware
// programs them, transfers paced by the FIFO's requests, reload, and the completion interrupt.
#include "register_access.hpp"

#include "board/memory_map.hpp"
#include "soc/bridge_dma.hpp"
#include "soc/iis.hpp"
#include "soc/interrupt_controller.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace emu;

namespace {

using namespace emu::fw;  // the registers at their addresses, by the firmware's names
constexpr std::uint32_t kBuffer = kSdram.base + 0x200000;

class BridgeDmaTest : public ::testing::Test {
protected:
    BridgeDmaTest() {
        diagnostics.sink = [this](const std::string& w) { warnings.push_back(w); };
        // The board's wiring of the DMA channel, its IIS requests and its interrupt.
        clock.mclk_changed.connect([this](std::uint64_t) { iis.clock_changed(); });
        modeltest::set(clock, "PLLCON", 0x38021);  // 64 MHz
        bus.map(IISCON, iis);
        bus.map(BDCON0, dma);
        iis.dma_request.connect([this] { dma.service(); });
        dma.iis_transmit_request.connect([this] { return iis.tx_dma_request(); });
        dma.iis_receive_request.connect([this] { return iis.rx_dma_request(); });
        dma.count_done.connect([this](unsigned n) { intc.raise(n == 0 ? source::kBdma0 : source::kBdma1); });
        iis.frames_out.connect([this](Time, AudioFrame f, std::uint64_t count) {
            for (std::uint64_t i = 0; i < count; ++i) sent.push_back(f);
        });
        modeltest::set(intc, "INTMSK", 0);  // everything unmasked, so a raised source is seen pending
    }
    void fill(std::uint32_t address, const std::vector<std::int16_t>& samples) {
        std::memcpy(cpu.host_pointer(address, static_cast<std::uint32_t>(samples.size() * 2)), samples.data(),
                    samples.size() * 2);
    }
    // What iis_play does in DMA mode.
    void play(std::uint32_t bytes, std::uint32_t bdicnt_fields) {
        bus.write(IISPSR, 0x77, 4);
        bus.write(IISMOD, 0x09, 4);
        bus.write(BDISRC0, kBuffer | 0x50000000, 4);
        bus.write(BDIDES0, 0x70000000 | IISFIF, 4);  // fixed at IISFIF, to the peripheral
        bus.write(BDCON0, 0, 4);
        bus.write(BDICNT0, bytes | bdicnt_fields, 4);
        bus.write(IISMOD, 0x89, 4);
        bus.write(IISFCON, 0xA00, 4);
        bus.write(IISCON, 0x23, 4);
    }
    void run_frames(unsigned frames) {
        const Time t = scheduler.now() + frames * iis.frame_period();
        scheduler.run_until(t);
        iis.sync();
    }
    bool completion_pending() const { return intc.pending() & (1u << source::kBdma0); }

    Scheduler scheduler;
    Diagnostics diagnostics;
    Bus bus{diagnostics};
    Cpu cpu{scheduler, bus, diagnostics, MemoryLayout{kFlash, kSdram, kInternalSram}};
    InterruptController intc{diagnostics};
    ClockPower clock{diagnostics};
    IisInterface iis{scheduler, clock, diagnostics};
    BridgeDma dma{cpu, bus, diagnostics};
    std::vector<AudioFrame> sent;
    std::vector<std::string> warnings;
};

std::vector<std::int16_t> ramp(int frames) {
    std::vector<std::int16_t> s;
    for (int i = 1; i <= frames; ++i) {
        s.push_back(static_cast<std::int16_t>(i));
        s.push_back(static_cast<std::int16_t>(-i));
    }
    return s;
}

TEST_F(BridgeDmaTest, OneShotTransferFeedsTheFifoAndInterruptsWhenTheCountIsDone) {
    fill(kBuffer, ramp(16));
    play(64, 0x44D00000);
    EXPECT_EQ(bus.read(IISFCON, 4) >> 4 & 0xF, 8u) << "the FIFO is filled at once";
    // 32 samples: the DMA fills 8 at the start and 8 each time the FIFO runs empty, the last
    // time at frame 12.
    run_frames(11);
    EXPECT_FALSE(completion_pending());
    EXPECT_EQ(bus.read(BDCCNT0, 4), 16u) << "bytes left";
    run_frames(1);
    EXPECT_TRUE(completion_pending()) << "the last item is in the FIFO";
    EXPECT_EQ(bus.read(BDICNT0, 4) & (1u << 20), 0u) << "a one-shot channel disables itself";
    run_frames(10);
    ASSERT_GE(sent.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sent[i], (AudioFrame{static_cast<std::int16_t>(i + 1), static_cast<std::int16_t>(-i - 1)}));
    EXPECT_EQ(iis.frames(), 16u);
    EXPECT_EQ(iis.gaps(), 0u);
    EXPECT_EQ(dma.channel(0).items, 32u);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(BridgeDmaTest, ReloadRepeatsTheBufferWithoutInterrupting) {
    fill(kBuffer, ramp(6));
    play(24, 0x44300000);
    run_frames(30);
    ASSERT_EQ(iis.frames(), 30u);
    for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(sent[i].left, static_cast<std::int16_t>(i % 6 + 1)) << i;
    EXPECT_FALSE(completion_pending());
    EXPECT_EQ(dma.channel(0).completions, dma.channel(0).items / 12) << "the count reloads each time";
    bus.write(IISCON, 0x22, 4);  // iis_pause: the interface stops, and with it the requests
    std::uint64_t items = dma.channel(0).items;
    run_frames(30);
    EXPECT_EQ(dma.channel(0).items, items);
}

TEST_F(BridgeDmaTest, ReceiveTransferDrainsTheFifoIntoMemory) {
    std::vector<std::int16_t> marker(40, 0x5A5A);
    fill(kBuffer, marker);
    bus.write(IISPSR, 0x77, 4);
    bus.write(IISMOD, 0x49, 4);
    bus.write(BDISRC0, 0x71D18010, 4);
    bus.write(BDIDES0, kBuffer | 0x90000000, 4);
    bus.write(BDICNT0, 64 | 0x44D00000, 4);
    bus.write(IISFCON, 0x500, 4);
    bus.write(IISCON, 0x13, 4);
    run_frames(16);
    EXPECT_TRUE(completion_pending());
    std::vector<std::int16_t> memory(40);
    std::memcpy(memory.data(), cpu.host_pointer(kBuffer, 80), 80);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(memory[i], 0) << "the codec's silent input, sample " << i;
    for (int i = 32; i < 40; ++i) EXPECT_EQ(memory[i], 0x5A5A) << "nothing past the count, sample " << i;
}

TEST_F(BridgeDmaTest, AnUnmodelledRequestSourceRunsNothingAndSaysSo) {
    fill(kBuffer, ramp(4));
    play(16, 0x84D00000);  // request source 10
    run_frames(8);
    EXPECT_EQ(dma.channel(0).items, 0u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("request source 2"), std::string::npos) << warnings[0];
}

}  // namespace

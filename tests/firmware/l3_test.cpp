// The L3 bus driver on the real image, seen from the pins: bit order, mode line, clock edges,
// the LED bits it must carry through every port-B write, and its timing at the codec.
#include "harness/board_fixture.hpp"

#include <vector>

using namespace boardtest;

namespace {

// Records the data writes to the board's ports and reads the L3 bus back from the latches, then
// asks the emulated codec what reached it. boot comes first in each test, since it starts the
// board and connects the recorder. The tests that study the recording clear it just before the
// call of interest, so set-up traffic is not counted. The last test relies on the codec's own byte
// and violation counts instead.
constexpr std::uint32_t L3_ADDR_MODE = 0, LEFT_LED = 1;

struct PortWrite {
    emu::Port port;
    std::uint32_t latch;
};

class L3Test : public BoardTest {
protected:
    void boot(const emu::BoardOptions& options = {}) {
        start(false, options);
        call("sys_init");
        // Connected after sys_init, whose own port writes are therefore not recorded.
        board->ports.data_written.connect([this](emu::Port port, std::uint32_t latch) {
            writes.push_back({port, latch});
        });
    }
    std::vector<std::uint32_t> pdatb_writes() const {
        std::vector<std::uint32_t> out;
        for (const PortWrite& w : writes)
            if (w.port == emu::Port::B) out.push_back(w.latch);
        return out;
    }
    std::vector<PortWrite> writes;
};

TEST_F(L3Test, AByteGoesOutLeastSignificantBitFirstOnRisingEdges) {
    boot();
    call("L3_init");
    writes.clear();
    call("L3_putByte", {0x16, L3_ADDR_MODE});
    // The clock idles high, so an edge counts only after the line has first been seen low.
    bool clock = true, data = false;
    std::vector<int> bits, modes;
    for (const PortWrite& w : writes) {
        // Data is bit 9 of port A, while clock and mode are bits 5 and 4 of port B. The data level
        // is remembered until a later port-B write raises the clock.
        if (w.port == emu::Port::A) data = (w.latch >> 9) & 1;
        if (w.port != emu::Port::B) continue;
        bool now_clock = (w.latch >> 5) & 1;
        if (!clock && now_clock) {
            bits.push_back(data);
            modes.push_back((w.latch >> 4) & 1);
        }
        clock = now_clock;
    }
    // 0x16 is 0001 0110 in binary; read from the lowest bit up, that is 0, 1, 1, 0, 1, 0, 0, 0.
    EXPECT_EQ(bits, (std::vector<int>{0, 1, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(modes, std::vector<int>(8, 0)) << "L3MODE low for an address byte";
    ASSERT_FALSE(pdatb_writes().empty());
    EXPECT_EQ(pdatb_writes().back() & 0x30, 0x30u) << "the bus is left idle: L3MODE and L3CLOCK high";
    ASSERT_FALSE(board->codec.l3_bytes().empty());
    EXPECT_EQ(board->codec.l3_bytes().back(), (emu::Codec::L3Byte{true, 0x16}));
}

TEST_F(L3Test, EveryPortBWriteCarriesTheLedsAndNothingElse) {
    boot();
    call("leds_init");
    call("led_on", {LEFT_LED});
    writes.clear();
    call("uda1341ts_init");
    std::vector<std::uint32_t> b = pdatb_writes();
    // Twelve bytes make 1 + 12 * 18 = 217 writes.
    ASSERT_EQ(b.size(), 1 + 12u * 18) << "L3_init's, then 18 per byte";
    for (std::size_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b[i] & 0x600, 0x400u) << "write " << i << ": left LED lit (bit 9 low), right dark";
        // Apart from the LED bits 9 and 10 and the bus bits 4 and 5, every bit must be zero.
        EXPECT_EQ(b[i] & ~0x630u, 0u) << "write " << i;
    }
    EXPECT_TRUE(board->leds.left());
    EXPECT_FALSE(board->leds.right());
}

TEST_F(L3Test, TheDelayMeetsTheCodecTimingEvenAtOneCyclePerInstruction) {
    // At one cycle per instruction the same delay loop passes in a quarter of the cycles it takes
    // at four, which makes it the harder case for the codec's minimum times.
    for (unsigned cpi : {4u, 1u}) {
        emu::BoardOptions options;
        options.cpi = cpi;
        boot(options);
        call("uda1341ts_init");
        EXPECT_EQ(board->codec.l3_byte_count(), 12u) << "cpi " << cpi;
        EXPECT_EQ(board->codec.l3_timing_violations(), 0u) << "cpi " << cpi;
    }
}

}  // namespace

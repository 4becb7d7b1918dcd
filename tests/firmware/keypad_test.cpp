// The keypad driver on the real image, with keys pressed on the emulated pad at chosen virtual
// times: the scan, the debounced reads and their timing, the timed reads, and the key hook.
#include "counting_handler.hpp"

using namespace boardtest;
using namespace emu::fw;  // the register and memory map, by the firmware's names

namespace {

// Calls the firmware's keypad functions on the emulated board while keys go down and up at
// scheduled virtual times, then checks both the code returned and the time the call took. The read
// helper ties these together: it notes the start, begins the call, queues the presses relative to
// that start and lets the call finish. Tests that time several reads let the pad rest in between,
// so that late key events of one case do not fall into the next. The last test installs an
// interrupt handler and follows it through the vector at pISR_KEYPAD and the mask bits in INTMSK.
constexpr std::uint32_t KEYPAD_FAILURE = 0xFF, KEYPAD_TIMEOUT = 0xFE;
constexpr unsigned kEint1Source = 24;
constexpr emu::Time kMs = emu::kTicksPerMs, kSecond = emu::kTicksPerSecond;

// A key on the pad from `down` to `down + hold` after the call starts; a bounce when `bounce`.
struct Press {
    unsigned key;
    // Both are virtual ticks. `hold` counts from `down`, so {0xA, 50 ms, 120 ms} is released 170
    // ms after the start; for a bounce it is the length given to the pad.
    emu::Time down, hold;
    bool bounce = false;
};

class KeypadTest : public HandlerTest {
protected:
    void init() {
        call("sys_init");
        call("keypad_init");
    }
    void schedule(const std::vector<Press>& presses, emu::Time from) {
        emu::Keypad& pad = board->keypad;
        for (const Press& p : presses) {
            if (p.bounce) {
                // The events fire after this function has returned, so each one captures its Press
                // by value; only the pad, which belongs to the board, is held by reference.
                board->scheduler.at(from + p.down, [&pad, p] { pad.bounce(p.key, p.hold); });
                continue;
            }
            board->scheduler.at(from + p.down, [&pad, p] { pad.press(p.key); });
            board->scheduler.at(from + p.down + p.hold, [&pad, p] { pad.release(p.key); });
        }
    }
    // Runs a read with the presses on the pad; returns r0, and how long the call took.
    std::pair<std::uint32_t, emu::Time> read(const std::string& name, std::initializer_list<std::uint32_t> args,
                                             const std::vector<Press>& presses) {
        // One start serves both as the origin of the presses and as that of the measured time, so
        // a press at 50 ms and a return at 270 ms lie on the same scale.
        emu::Time start = board->now();
        begin_call(name, args);
        schedule(presses, start);
        // Twenty virtual seconds leave room for the longest read here, which follows a key held
        // for 7 s.
        std::uint32_t r0 = finish_call(20 * kSecond);
        return {r0, board->now() - start};
    }
};

// Within a millisecond: the reads' own work is microseconds, the delays are calibrated.
void expect_time(emu::Time took, emu::Time expected, const std::string& what) {
    // The margin is 1 ms plus one percent: 3.7 ms for an expected 270 ms, 11 ms for a second, and
    // 1 ms where no wait is expected.
    EXPECT_NEAR(emu::to_seconds(took), emu::to_seconds(expected), 0.001 + emu::to_seconds(expected) * 0.01) << what;
}

TEST_F(KeypadTest, InitSetsTheChipSelectAndTheKeyDownLine) {
    call("sys_init");
    // The bits are first set to the opposite of what the checks want, so that these can pass only
    // if keypad_init itself programs them, not because sys_init left them right.
    poke32(PCONB, peek32(PCONB) & ~0x100u);
    poke32(PCONG, peek32(PCONG) & ~0xCu);
    poke32(PUPG, peek32(PUPG) | 0x2u);
    poke32(EXTINT, peek32(EXTINT) | 0xF0u);
    call("keypad_init");
    EXPECT_EQ(peek32(PCONB) & 0x100, 0x100u);
    EXPECT_EQ(peek32(PCONG) & 0xC, 0xCu);
    EXPECT_EQ(peek32(PUPG) & 0x2, 0u);
    // The whole register is compared: the nibble poked to 0xF must come back as 2, and the other
    // fields must hold their values too.
    EXPECT_EQ(peek32(EXTINT), 0x22000220u);
    // The variable has internal linkage in the firmware, so it is looked up by its mangled name.
    EXPECT_GT(peek32(symbol("_ZL7loop_ms")), 0u) << "the delays are calibrated";
}

TEST_F(KeypadTest, ScanReturnsTheLowestScancodeDown) {
    init();
    struct Case {
        std::vector<unsigned> keys;
        std::uint32_t code;
    };
    // The code must not depend on the order of pressing: in {0xB, 0x9} key 0xB goes down first,
    // yet 0x9 is expected.
    const Case cases[] = {
        {{}, KEYPAD_FAILURE}, {{0x0, 0x5}, 0x0}, {{0x2, 0x3}, 0x2}, {{0x6, 0xC}, 0x6},
        {{0xF}, 0xF},         {{0xB, 0x9}, 0x9}, {{0x7}, 0x7},
    };
    for (const Case& c : cases) {
        for (unsigned k : c.keys) board->keypad.press(k);
        EXPECT_EQ(call("keypad_scan"), c.code) << "first key " << (c.keys.empty() ? -1 : int(c.keys[0]));
        // Released again so that the next case starts with no key down.
        for (unsigned k : c.keys) board->keypad.release(k);
    }
}

TEST_F(KeypadTest, StatusTellsOneKey) {
    init();
    board->keypad.press(0x6);
    EXPECT_EQ(call("keypad_status", {0x6}), 1u);
    EXPECT_EQ(call("keypad_status", {0x7}), 0u);
    EXPECT_EQ(call("keypad_status", {0x2}), 0u) << "same bit, another row";
    EXPECT_EQ(call("keypad_status", {0x10}), 0u) << "no such key";
}

TEST_F(KeypadTest, ReadsDebounceThePressAndTheRelease) {
    init();
    struct Case {
        const char* name;
        Press press;
        std::uint32_t code;
        emu::Time returns;
    };
    // The times are sums with a 30 ms delay after the press and 100 ms after the release.
    // keypad_wait_any_keydown returns at 50 + 30 = 80 ms, keypad_wait_any_keyup at 50 + 500 + 100
    // = 650 ms, and keypad_getchar at 50 + 120 + 100 = 270 ms. A key gone by the scan at 80 ms
    // leaves no release to wait for, hence failure at 80 + 100 = 180 ms.
    const Case cases[] = {
        {"keypad_getchar", {0xA, 50 * kMs, 120 * kMs}, 0xA, 270 * kMs},
        {"keypad_getchar", {0x1, 50 * kMs, 20 * kMs}, KEYPAD_FAILURE, 180 * kMs},        // released before the scan
        {"keypad_getchar", {0x1, 50 * kMs, 10 * kMs, true}, KEYPAD_FAILURE, 180 * kMs},  // a bounce
        {"keypad_wait_any_keydown", {0x3, 50 * kMs, 500 * kMs}, 0, 80 * kMs},
        {"keypad_wait_any_keyup", {0x3, 50 * kMs, 500 * kMs}, 0, 650 * kMs},
    };
    for (const Case& c : cases) {
        auto [code, took] = read(c.name, {}, {c.press});
        std::string what =
            std::string(c.name) + (c.press.bounce ? " bounce" : "") + " held " + emu::format_duration(c.press.hold);
        // A code of 0 marks the waits, whose r0 is not checked; a case meant to check the code
        // therefore needs a key other than 0.
        if (c.code) { EXPECT_EQ(code, c.code) << what; }
        expect_time(took, c.returns, what);
        run_for(kSecond);  // the pad at rest between cases
    }
}

TEST_F(KeypadTest, WaitsForOneKeyIgnoreTheOthers) {
    init();
    // Key 3 is down from 10 to 130 ms and key 5 from 400 to 600 ms. The wait for key 5 down ends
    // at 400 + 30 = 430 ms, the wait for its release at 600 + 100 = 700 ms.
    const std::vector<Press> presses = {{0x3, 10 * kMs, 120 * kMs}, {0x5, 400 * kMs, 200 * kMs}};
    expect_time(read("keypad_wait_keydown", {0x5}, presses).second, 430 * kMs, "down: key 3 waited out");
    // The first read returns at 430 ms with key 5 still down; its release at 600 ms must pass
    // before the presses are scheduled again.
    run_for(kSecond);
    expect_time(read("keypad_wait_keyup", {0x5}, presses).second, 700 * kMs, "up: after key 5's release");
    run_for(kSecond);
    expect_time(read("keypad_wait_keydown", {0x10}, presses).second, 0, "no such key: no wait");
}

TEST_F(KeypadTest, GetchartimeMeasuresTheHold) {
    init();
    struct Case {
        emu::Time hold;
        std::uint32_t low, high;
    };
    // The reported time stops at 6553 ms, but the call goes on waiting: with a 7 s hold it returns
    // at 20 + 7000 + 100 = 7120 ms.
    for (Case c : {Case{2 * kSecond, 1999, 2001}, Case{7 * kSecond, 6553, 6553}}) {
        std::uint32_t ms = scratch(4);
        auto [code, took] = read("keypad_getchartime", {ms}, {{0xD, 20 * kMs, c.hold}});
        EXPECT_EQ(code, 0xDu);
        // The result is compared as 16 bits, whatever the upper half of the scratch word holds.
        EXPECT_GE(peek32(ms) & 0xFFFF, c.low) << emu::format_duration(c.hold);
        EXPECT_LE(peek32(ms) & 0xFFFF, c.high) << emu::format_duration(c.hold);
        expect_time(took, 20 * kMs + c.hold + 100 * kMs, "returns after the release delay");
        run_for(kSecond);
    }
}

TEST_F(KeypadTest, TimeoutCoversThePressAndTheRelease) {
    init();
    struct Case {
        const char* what;
        std::uint32_t ms;
        std::vector<Press> presses;
        std::uint32_t code;
        emu::Time returns;
    };
    // The limit covers the release as well: a key held for 2 s times out at 1000 ms although it
    // was seen at once. The short press ends in time, at 100 + 120 + 100 = 320 ms.
    const Case cases[] = {
        {"no key", 1000, {}, KEYPAD_TIMEOUT, 1000 * kMs},
        {"key held past the timeout", 1000, {{0x8, 0, 2 * kSecond}}, KEYPAD_TIMEOUT, 1000 * kMs},
        {"short press", 1000, {{0x8, 100 * kMs, 120 * kMs}}, 0x8, 320 * kMs},
        {"zero: out already", 0, {{0x8, 0, 120 * kMs}}, KEYPAD_TIMEOUT, 0},
        {"above 6553 ms: the longest timer 3 counts", 10000, {}, KEYPAD_TIMEOUT, 6553 * kMs},
    };
    for (const Case& c : cases) {
        auto [code, took] = read("keypad_timeout_getchar", {c.ms}, c.presses);
        EXPECT_EQ(code, c.code) << c.what;
        expect_time(took, c.returns, c.what);
        if (!c.presses.empty() && c.presses[0].hold == 2 * kSecond) {
            EXPECT_TRUE(board->keypad.held(0x8)) << "returned while the key is still down";
        }
        // The key held for 2 s is released a second after its read gives up, so the pause must
        // outlast that.
        run_for(3 * kSecond);
    }
}

TEST_F(KeypadTest, OpenRunsTheHandlerOnEachPressAndCloseRemovesIt) {
    init();
    CountingHandler h = place_handler(BIT_KEYPAD);
    call("keypad_open", {h.entry});
    EXPECT_EQ(peek32(pISR_KEYPAD), h.entry);
    // A set bit in INTMSK masks its source, so opening must clear both the keypad's bit and the
    // global one.
    EXPECT_EQ(peek32(INTMSK) & (BIT_KEYPAD | BIT_GLOBAL), 0u);
    auto [code, took] = read("keypad_getchar", {}, {{0x4, 10 * kMs, 100 * kMs}});
    EXPECT_EQ(code, 0x4u) << "the polling reads work with the hook installed";
    EXPECT_EQ(runs(h), 1u) << "one falling edge of EINT1";
    EXPECT_EQ(board->irq_timing.records()[kEint1Source].count, 1u);
    call("keypad_close");
    EXPECT_EQ(peek32(pISR_KEYPAD), symbol("isr_KEYPAD_dummy"));
    EXPECT_NE(peek32(INTMSK) & BIT_KEYPAD, 0u);
    // Closing masks the keypad alone; the global bit stays clear for other interrupts.
    EXPECT_EQ(peek32(INTMSK) & BIT_GLOBAL, 0u);
    board->keypad.press(0x4);
    idle_for(10 * kMs);
    // This press comes after the close, so the count stays at the one run from before.
    EXPECT_EQ(runs(h), 1u);
    board->keypad.release(0x4);
    call("keypad_open", {0});
    EXPECT_EQ(peek32(pISR_KEYPAD), symbol("isr_KEYPAD_dummy")) << "no handler, no hook";
}

}  // namespace

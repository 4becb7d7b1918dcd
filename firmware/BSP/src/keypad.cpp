// The 16-key pad: a 4x4 matrix read in external bank 3, one row per low address line A1..A4,
// keys reading 0 while down; the pad also pulls the key-down line GPG1 (EINT1) low while any
// key is down. Every read polls that line and debounces with the calibrated software delays.
//
// Arguments no key or no timer can honour are not waited on for ever:
// - a scancode above 0xF names no key: keypad_status reports it up without reading, and the
//   waits for such a key return at once instead of waiting for a press that cannot come;
// - keypad_timeout_getchar(0) is a timeout that has already run out: KEYPAD_TIMEOUT at once;
//   above 6553 ms it waits 6553 ms, the longest timer 3 can time in 0.1 ms counts;
// - keypad_open(nullptr) leaves the keypad interrupt closed.
#include "keypad.h"
#include "power.h"
#include "s3c44b0x.h"
#include "s3cev40.h"
#include "system.h"
#include "timers.h"

namespace {

constexpr uint32 ROWS = 4;
constexpr uint32 KEYS = 16;
constexpr uint32 KEY_BITS = 0xF;
// Each row is selected by one low address line, A1 to A4; the scan and the status read use
// different offsets with the same line low.
constexpr uint8 SCAN_OFFSET[ROWS] = {0x1C, 0x1A, 0x16, 0x0E};
constexpr uint8 STATUS_OFFSET[ROWS] = {0xFD, 0xFB, 0xF7, 0xEF};

constexpr bool only_line_low(uint8 offset, uint32 line, uint32 lines_mask) {
    return ((offset >> 1) & lines_mask) == (lines_mask & ~(1u << line));
}
constexpr bool offsets_select_their_rows() {
    for (uint32 row = 0; row < ROWS; ++row)
        if (!only_line_low(SCAN_OFFSET[row], row, 0xF) || !only_line_low(STATUS_OFFSET[row], row, 0xF)) return false;
    return true;
}
static_assert(offsets_select_their_rows(), "each offset must hold exactly its row's address line low");

constexpr uint32 KEY_DOWN_LINE = 1u << 1;  // GPG1 in PDATG
constexpr uint16 TIMEOUT_MAX_MS = 6553;    // ms x 10 must fit timer 3's 16-bit count
static_assert(TIMEOUT_MAX_MS * 10 <= 0xFFFF);

bool key_down(void) { return (PDATG & KEY_DOWN_LINE) == 0; }
void wait_down(void) {
    while (!key_down()) {}
}
void wait_up(void) {
    while (key_down()) {}
}

uint8 row_keys(uint8 offset) { return static_cast<uint8>(KEYPAD_ADDR[offset] & KEY_BITS); }

// Waits for a press, debounces it and returns what the matrix shows 30 ms after it.
uint8 debounced_press(void) {
    wait_down();
    sw_delay_ms(KEYPAD_KEYDOWN_DELAY);
    return keypad_scan();
}

void debounced_release(void) {
    wait_up();
    sw_delay_ms(KEYPAD_KEYUP_DELAY);
}

}  // namespace

extern "C" void keypad_init(void) {
    power_on(GPIO);
    PCONB = PCONB | 0x100;              // PB8 as nGCS3: bank 3 is where the rows are read
    PCONG = PCONG | 0xC;                // GPG1 as EINT1
    PUPG = PUPG & ~0x2u;                // its pull-up holds the line high with no key down
    EXTINT = (EXTINT & ~0xF0u) | 0x20;  // EINT1 on the falling edge: a key going down
    timers_init();
}

// With several keys down the lowest scancode wins: earlier row first, then bit 3 before bit 0.
extern "C" uint8 keypad_scan(void) {
    for (uint32 row = 0; row < ROWS; ++row) {
        const uint8 keys = row_keys(SCAN_OFFSET[row]);
        if (keys == KEY_BITS) continue;
        for (uint32 bit = 4; bit-- > 0;)
            if (!(keys & (1u << bit))) return static_cast<uint8>(4 * row + (3 - bit));
    }
    return KEYPAD_FAILURE;
}

extern "C" uint8 keypad_status(uint8 scancode) {
    if (scancode >= KEYS) return KEY_UP;
    const uint8 keys = row_keys(STATUS_OFFSET[scancode / 4]);
    return (keys & (1u << (3 - scancode % 4))) ? KEY_UP : KEY_DOWN;
}

extern "C" void keypad_wait_keydown(uint8 scancode) {
    if (scancode >= KEYS) return;
    while (debounced_press() != scancode) debounced_release();
}

extern "C" void keypad_wait_keyup(uint8 scancode) {
    if (scancode >= KEYS) return;
    for (;;) {
        const uint8 code = debounced_press();
        debounced_release();
        if (code == scancode) return;
    }
}

extern "C" void keypad_wait_any_keydown(void) {
    wait_down();
    sw_delay_ms(KEYPAD_KEYDOWN_DELAY);
}

extern "C" void keypad_wait_any_keyup(void) {
    keypad_wait_any_keydown();
    debounced_release();
}

extern "C" uint8 keypad_getchar(void) {
    const uint8 code = debounced_press();
    debounced_release();
    return code;
}

// The hold is timed from the press being seen to the release being seen, both before their
// debounce delays; timer 3 counts while the software delay runs.
extern "C" uint8 keypad_getchartime(uint16 *ms) {
    wait_down();
    timer3_start();
    sw_delay_ms(KEYPAD_KEYDOWN_DELAY);
    const uint8 code = keypad_scan();
    wait_up();
    const uint16 held = static_cast<uint16>(timer3_stop() / 10);
    if (ms != nullptr) *ms = held;
    sw_delay_ms(KEYPAD_KEYUP_DELAY);
    return code;
}

// One timeout covers the press, its debounce delay and the release; the release delay comes
// after it. On a timeout timer 3 is left expired.
extern "C" uint8 keypad_timeout_getchar(uint16 ms) {
    if (ms > TIMEOUT_MAX_MS) ms = TIMEOUT_MAX_MS;
    timer3_start_timeout(static_cast<uint16>(ms * 10));
    while (!key_down() && !timer3_timeout()) {}
    if (timer3_timeout()) return KEYPAD_TIMEOUT;
    sw_delay_ms(KEYPAD_KEYDOWN_DELAY);
    const uint8 code = keypad_scan();
    while (key_down() && !timer3_timeout()) {}
    if (timer3_timeout()) return KEYPAD_TIMEOUT;
    sw_delay_ms(KEYPAD_KEYUP_DELAY);
    return code;
}

extern "C" void keypad_open(void (*isr)(void)) {
    if (isr == nullptr) {
        keypad_close();
        return;
    }
    pISR_KEYPAD = isr;
    I_ISPC = BIT_KEYPAD;
    INTMSK = INTMSK & ~(BIT_KEYPAD | BIT_GLOBAL);
}

extern "C" void keypad_close(void) {
    INTMSK = INTMSK | BIT_KEYPAD;
    pISR_KEYPAD = isr_KEYPAD_dummy;
}

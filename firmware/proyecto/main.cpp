// Start-up, the language menu the kiosk runs for ever, and the clock redrawn every second in
// the bottom-right corner by the real-time clock's tick handler.
#include "proyecto.h"

#include "iis.h"
#include "keypad.h"
#include "lcd.h"
#include "rtc.h"
#include "s3c44b0x.h"
#include "sintesisVoz.h"
#include "system.h"
#include "timers.h"
#include "uart.h"
#include "uda1341ts.h"

namespace {

// How long the wrong-key screen stays before the language menu is drawn again: long enough
// for a visitor to read it.
constexpr uint16 WRONG_KEY_PAUSE_MS = 1500;

constexpr uint16 CLOCK_Y = 224;

// The kiosk's own screens, text by text, each drawn in BLACK on a cleared screen.
struct ScreenText {
    uint16 x, y;
    boolean doubleSize;
    const char *text;
};

constexpr ScreenText LANGUAGE_MENU[] = {
    {20, 0, TRUE, "MUSEO VIRO"},    {20, 32, FALSE, "IDIOMA - LANGUAJE"},   {20, 48, FALSE, "1 - Espa\xF1ol"},
    {20, 64, FALSE, "2 - English"}, {20, 224, FALSE, "4 - Administracion"},
};

constexpr ScreenText WRONG_KEY_SCREEN[] = {
    {20, 0, TRUE, "TECLA NO CORRECTA"}, {20, 32, TRUE, "KEY NO RIGHT"},         {20, 64, FALSE, "1 - Espa\xF1ol"},
    {20, 82, FALSE, "2 - English"},     {20, 224, FALSE, "4 - Administracion"},
};

constexpr ScreenText ADMIN_SCREEN[] = {
    {80, 50, TRUE, "MODO ADMIN"},
    {120, 82, TRUE, "UART"},
};

template <uint32 N>
void drawScreen(const ScreenText (&texts)[N]) {
    for (const ScreenText &t : texts) {
        if (t.doubleSize) lcd_puts_x2(t.x, t.y, BLACK, t.text);
        else lcd_puts(t.x, t.y, BLACK, t.text);
    }
}

// The clock's eight cells, x = 252 to 315: hours, ':', minutes, ':', seconds, two digits each.
constexpr uint16 CLOCK_X = 252;
constexpr uint32 CLOCK_CHARACTERS = 8;

// Two digits, a "0" first below 10. The counters' widths keep every field below 100 (hours
// 0x3F and minutes or seconds 0x7F read digit by digit are 45 and 85); anything else would
// still show only its last two digits, in its own two cells.
void formatTwoDigits(char *at, uint8 value) {
    at[0] = static_cast<char>('0' + value / 10 % 10);
    at[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

// Each cell is drawn whole, so the new digits replace the old ones without a clear. The eight
// characters go out in one lcd_puts: the same cells and bytes as a call per number and colon,
// without the set-up of five to eight calls (some 150 instructions) in a handler that must
// finish within a quarter of the audio FIFO's 256 us.
extern "C" void printTime(void) {
    rtc_time_t rtc_time;
    rtc_gettime(&rtc_time);
    char text[CLOCK_CHARACTERS + 1];
    // Hours are padded like minutes and seconds: a single digit at 252 would leave the old
    // second digit of a two-digit hour standing in the cell at 260.
    formatTwoDigits(text, rtc_time.hour);
    text[2] = ':';
    formatTwoDigits(text + 3, rtc_time.min);
    text[5] = ':';
    formatTwoDigits(text + 6, rtc_time.sec);
    text[CLOCK_CHARACTERS] = 0;
    lcd_puts(CLOCK_X, CLOCK_Y, BLACK, text);
}

extern "C" __attribute__((interrupt("IRQ"))) void isr_tick(void) {
    printTime();
    I_ISPC = BIT_TICK;
}

extern "C" [[noreturn]] void main(void) {
    sys_init();
    uart0_init();
    keypad_init();
    lcd_init();
    uda1341ts_init();
    iis_init(IIS_POLLING);
    lcd_clear();
    lcd_on();
    rtc_open(isr_tick, 127);  // one tick a second: (127 + 1) / 128 s

    for (;;) {
        lcd_clear();
        drawScreen(LANGUAGE_MENU);
        iis_textToSpeech(texto_presentacion);
        // The menu's figures are only labels: option "1" is the pad's first key (KEYPAD_KEY0, row
        // A1, bit 3), "2" the key below it (KEYPAD_KEY4) and "4" the last of that column
        // (KEYPAD_KEYC), wherever the pad's own legends are.
        switch (keypad_getchar()) {
            // The visitor menus never return ([[noreturn]]): nothing falls through to the next case.
            case KEYPAD_KEY0: menuUserESP();
            case KEYPAD_KEY4: menuUserENG();
            case KEYPAD_KEYC:
                lcd_clear();
                drawScreen(ADMIN_SCREEN);
                menuAdmin();
                break;
            default:  // any other key, or a bounce the keypad could not read
                lcd_clear();
                drawScreen(WRONG_KEY_SCREEN);
                sw_delay_ms(WRONG_KEY_PAUSE_MS);
                break;
        }
    }
}

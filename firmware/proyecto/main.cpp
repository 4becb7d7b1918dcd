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

void drawLanguageMenu() {
    lcd_puts_x2(20, 0, BLACK, "MUSEO VIRO");
    lcd_puts(20, 32, BLACK, "IDIOMA - LANGUAJE");
    lcd_puts(20, 48, BLACK, "1 - Espa\xF1ol");
    lcd_puts(20, 64, BLACK, "2 - English");
    lcd_puts(20, 224, BLACK, "4 - Administracion");
}

void drawWrongKeyScreen() {
    lcd_puts_x2(20, 0, BLACK, "TECLA NO CORRECTA");
    lcd_puts_x2(20, 32, BLACK, "KEY NO RIGHT");
    lcd_puts(20, 64, BLACK, "1 - Espa\xF1ol");
    lcd_puts(20, 82, BLACK, "2 - English");
    lcd_puts(20, 224, BLACK, "4 - Administracion");
}

void drawAdminScreen() {
    lcd_puts_x2(80, 50, BLACK, "MODO ADMIN");
    lcd_puts_x2(120, 82, BLACK, "UART");
}

// Two digits in the cells at x and x + 8: a "0" first below 10. Each cell is drawn whole, so
// the new digits replace the old ones without a clear.
void putTwoDigits(uint16 x, uint8 value) {
    if (value <= 9) {
        lcd_putchar(x, CLOCK_Y, BLACK, '0');
        lcd_putint(x + 8, CLOCK_Y, BLACK, value);
    } else {
        lcd_putint(x, CLOCK_Y, BLACK, value);
    }
}

}  // namespace

extern "C" void printTime(void) {
    rtc_time_t rtc_time;
    rtc_gettime(&rtc_time);
    // Hours are padded like minutes and seconds: a single digit at 252 would leave the old
    // second digit of a two-digit hour standing in the cell at 260.
    putTwoDigits(252, rtc_time.hour);
    lcd_putchar(268, CLOCK_Y, BLACK, ':');
    putTwoDigits(276, rtc_time.min);
    lcd_putchar(292, CLOCK_Y, BLACK, ':');
    putTwoDigits(300, rtc_time.sec);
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
        drawLanguageMenu();
        iis_textToSpeech(texto_presentacion);
        switch (keypad_getchar()) {
            case KEYPAD_KEY0: menuUserESP();
            case KEYPAD_KEY4: menuUserENG();
            case KEYPAD_KEYC:
                lcd_clear();
                drawAdminScreen();
                menuAdmin();
                break;
            default:  // any other key, or a bounce the keypad could not read
                lcd_clear();
                drawWrongKeyScreen();
                sw_delay_ms(WRONG_KEY_PAUSE_MS);
                break;
        }
    }
}

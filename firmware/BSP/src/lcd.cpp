// The LCD controller: programmed once to scan lcd_buffer onto the 320x240 panel at 16 greys,
// then only switched on and off. Everything that draws is in lcd_draw.cpp and lcd_text.cpp.
#include "lcd.h"
#include "lcd_frame.h"
#include "power.h"
#include "s3c44b0x.h"

static uint8 state = OFF;

namespace {

constexpr uint32 ENVID = 0x1;  // LCDCON1: display enable

// LCDCON1: CLKVAL 28 (pixel clock mclk / 56, about 1.14 MHz at 64 MHz), WLH and WDLY shortest,
// MMODE 0, DISMODE 1 (4-bit single scan: the panel's four data lines), nothing inverted, off.
constexpr uint32 LCDCON1_VALUE = (28u << 12) | (1u << 5);
static_assert(LCDCON1_VALUE == 0x1C020);

// LCDCON2: LINEBLANK 0, HOZVAL 320 / 4 data lines - 1, LINEVAL 240 - 1.
constexpr uint32 LCDCON2_VALUE = ((LCD_WIDTH / 4 - 1) << 10) | (LCD_HEIGHT - 1);
static_assert(LCDCON2_VALUE == 0x13CEF);

constexpr uint32 MODESEL_16_GREYS = 2u << 27;
constexpr uint32 BSWP = 1u << 29;  // bytes in address order, so byte 0's high nibble is the top-left pixel

// LCDSADDR3: PAGEWIDTH in half-words per line, OFFSIZE 0 (no virtual screen).
constexpr uint32 LCDSADDR3_VALUE = LCD_ROW_BYTES / 2;
static_assert(LCDSADDR3_VALUE == 0x50);

}  // namespace

extern "C" void lcd_init(void) {
    power_on(LCD);

    PCOND = 0xAAAA;  // VD0..VD3, VCLK, VLINE, VM, VFRAME
    PUPD = 0xFF;

    // Dithering that makes the 16 grey levels on the STN panel.
    DITHMODE = 0x12210;
    DP1_2 = 0xA5A5;
    DP4_7 = 0xBA5DA65;
    DP3_5 = 0xA5A5F;
    DP2_3 = 0xD6B;
    DP5_7 = 0xEB7B5ED;
    DP3_4 = 0x7DBE;
    DP4_5 = 0x7EBDF;
    DP6_7 = 0x7FDFBFE;

    REDLUT = 0;  // the look-up tables are bypassed at 16 greys
    GREENLUT = 0;
    BLUELUT = 0;

    LCDCON2 = LCDCON2_VALUE;
    LCDCON3 = 0;  // self-refresh off

    // LCDBANK takes address bits 27..22 and LCDBASEU/LCDBASEL bits 21..1: the link keeps the
    // buffer inside one 4 MB block so that one bank serves the whole frame.
    uint32 start = reinterpret_cast<uint32>(lcd_buffer);
    uint32 end = start + LCD_BUFFER_SIZE;
    LCDSADDR1 = MODESEL_16_GREYS | (start >> 1);
    LCDSADDR2 = BSWP | ((end & 0x3FFFFF) >> 1);
    LCDSADDR3 = LCDSADDR3_VALUE;

    LCDCON1 = LCDCON1_VALUE;
    lcd_off();
}

extern "C" void lcd_on(void) {
    LCDCON1 = LCDCON1 | ENVID;
    state = ON;
}

extern "C" void lcd_off(void) {
    LCDCON1 = LCDCON1 & ~ENVID;
    state = OFF;
}

extern "C" uint8 lcd_status(void) { return state; }

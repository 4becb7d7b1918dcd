// The picture catalogue and the two visitor menus: the list of visible pictures, a picture
// full screen while its description is spoken, back to the list on any key.
#include "proyecto.h"

#include "exhibition_content.h"
#include "keypad.h"
#include "lcd.h"
#include "menu_titles.h"
#include "s3cev40.h"
#include "sintesisVoz.h"

extern "C" {
boolean pikachu = TRUE, arbol = TRUE, harry = TRUE, mapa = TRUE, padrino = TRUE;

uint8 *const ARBOL = reinterpret_cast<uint8 *>(WALLPAPER_BASE + 0 * WALLPAPER_SLOT);
uint8 *const PADRINO = reinterpret_cast<uint8 *>(WALLPAPER_BASE + 1 * WALLPAPER_SLOT);
uint8 *const PICACHU = reinterpret_cast<uint8 *>(WALLPAPER_BASE + 2 * WALLPAPER_SLOT);
uint8 *const HARRY = reinterpret_cast<uint8 *>(WALLPAPER_BASE + 3 * WALLPAPER_SLOT);
uint8 *const MAPA = reinterpret_cast<uint8 *>(WALLPAPER_BASE + 4 * WALLPAPER_SLOT);
}

namespace {

struct Picture {
    boolean *flag;
    uint8 key;
    uint8 *const *bitmap;
    const char *title[2];  // Spanish, English
    char *text[2];
    uint16 row;
};

enum Language { SPANISH = 0, ENGLISH = 1 };

// The same five pictures, in this order, in both menus. The figures of the titles are labels:
// picture "1" is the pad's first key (KEYPAD_KEY0), "2" to "4" the keys below it in the first
// column, "5" the second key of the top row (KEYPAD_KEY1), as the language menu has its options.
const Picture pictures[] = {
    {&pikachu,
     KEYPAD_KEY0,
     &PICACHU,
     {MENU_TITLE("1", PIKACHU_TITLE_ES), MENU_TITLE("1", PIKACHU_TITLE_EN)},
     {pikachu_es, pikachu_en},
     48},
    {&arbol,
     KEYPAD_KEY4,
     &ARBOL,
     {MENU_TITLE("2", ARBOL_TITLE_ES), MENU_TITLE("2", ARBOL_TITLE_EN)},
     {arbol_es, arbol_en},
     64},
    {&harry,
     KEYPAD_KEY8,
     &HARRY,
     {MENU_TITLE("3", HARRY_TITLE_ES), MENU_TITLE("3", HARRY_TITLE_EN)},
     {harry_es, harry_en},
     80},
    {&mapa,
     KEYPAD_KEYC,
     &MAPA,
     {MENU_TITLE("4", MAPA_TITLE_ES), MENU_TITLE("4", MAPA_TITLE_EN)},
     {mapa_es, mapa_en},
     96},
    {&padrino,
     KEYPAD_KEY1,
     &PADRINO,
     {MENU_TITLE("5", PADRINO_TITLE_ES), MENU_TITLE("5", PADRINO_TITLE_EN)},
     {padrino_es, padrino_en},
     112},
};
static_assert(sizeof pictures / sizeof pictures[0] == 5, "the catalogue has five pictures");

struct MenuTitle {
    const char *text;
    uint16 x;
};
const MenuTitle titles[2] = {{"SELECCIONA UN CUADRO", 0}, {"SELECT A PICTURE", 20}};

[[noreturn]] void visitorMenu(Language language) {
    for (;;) {
        lcd_clear();
        lcd_puts_x2(titles[language].x, 0, BLACK, titles[language].text);
        for (const Picture &p : pictures)
            if (*p.flag) lcd_puts(MENU_TITLE_X, p.row, BLACK, p.title[language]);

        uint8 key = keypad_getchar();
        for (const Picture &p : pictures) {
            if (p.key != key || !*p.flag) continue;
            lcd_putWallpaper(*p.bitmap);
            iis_textToSpeech(p.text[language]);
            // The key that ends the picture is not consumed: still held after the redraw,
            // it is the next choice.
            keypad_wait_any_keydown();
            break;
        }
    }
}

}  // namespace

extern "C" [[noreturn]] void menuUserESP(void) { visitorMenu(SPANISH); }
extern "C" [[noreturn]] void menuUserENG(void) { visitorMenu(ENGLISH); }

// What the kiosk draws, shows and says: its literals and layouts, stated here once more so that
// the run is judged against what the kiosk should do, not against what it happens to do.
#pragma once

#include "core/time.hpp"

#include "lcd.h"
#include "lcd_frame.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace soak {

constexpr std::uint32_t kScreenBytes = LCD_BUFFER_SIZE;
constexpr emu::Time kMs = emu::kTicksPerMs, kSecond = emu::kTicksPerSecond;

using Screen = std::vector<std::uint8_t>;

enum Language { kSpanish = 0, kEnglish = 1 };

struct Picture {
    unsigned key;
    unsigned slot;        // of the five picture slots, in address order
    const char* text[2];  // the narration texts' symbols
    std::uint16_t row;
};
extern const Picture kCatalogue[5];
extern const char* const kFlagSymbols[5];

// What the museum wrote into the content folder the image was built from: the pictures' titles
// as the menus and the console list them, and the narrations' texts.
class Exhibit {
public:
    explicit Exhibit(const std::string& folder);

    // "2 - Arbol bonito", as the menu in `language` lists picture n (from 0).
    const std::string& menu_title(int n, Language language) const { return menu_[n][language]; }
    // "\n 2 - Arbol bonito:", as the console's list of pictures names picture n.
    const std::string& console_line(int n) const { return console_[n]; }
    // The text of the narration `symbol` ("texto_presentacion", "arbol_es", ...), ISO 8859-1.
    const std::string& text(const std::string& symbol) const;

private:
    std::array<std::array<std::string, 2>, 5> menu_;
    std::array<std::string, 5> console_;
    std::map<std::string, std::string> texts_;
};

constexpr unsigned kAdminKey = 0xC, kSpanishKey = 0x0, kEnglishKey = 0x4;

extern const std::string kMenu;
extern const std::string kWrong;

using Flags = std::array<bool, 5>;

std::string console_list(const Exhibit& exhibit, const Flags& flags);

// The screen without the clock's eight cells (y 224..239, x 252..315), which the tick redraws
// over whatever else is shown.
Screen without_clock(const std::uint8_t* frame);

// The screens, drawn with the display's own code built for the host into its own frame buffer.
class ScreenBook {
public:
    // `slots`: the five picture slots as loaded, in address order.
    ScreenBook(const std::vector<std::vector<std::uint8_t>>& slots, const Exhibit& exhibit) : exhibit_(exhibit) {
        language_menu_ = draw([] {
            lcd_puts_x2(20, 0, BLACK, "MUSEO VIRO");
            lcd_puts(20, 32, BLACK, "IDIOMA - LANGUAJE");
            lcd_puts(20, 48, BLACK, "1 - Espa\xF1ol");
            lcd_puts(20, 64, BLACK, "2 - English");
            lcd_puts(20, 224, BLACK, "4 - Administracion");
        });
        wrong_key_ = draw([] {
            lcd_puts_x2(20, 0, BLACK, "TECLA NO CORRECTA");
            lcd_puts_x2(20, 32, BLACK, "KEY NO RIGHT");
            lcd_puts(20, 64, BLACK, "1 - Espa\xF1ol");
            lcd_puts(20, 82, BLACK, "2 - English");
            lcd_puts(20, 224, BLACK, "4 - Administracion");
        });
        admin_ = draw([] {
            lcd_puts_x2(80, 50, BLACK, "MODO ADMIN");
            lcd_puts_x2(120, 82, BLACK, "UART");
        });
        for (int n = 0; n < 5; ++n) {
            std::vector<std::uint8_t> slot = slots[kCatalogue[n].slot];
            pictures_[n] = draw([&] { lcd_putWallpaper(slot.data()); });
        }
    }

    const Screen& language_menu() const { return language_menu_; }
    const Screen& wrong_key() const { return wrong_key_; }
    const Screen& admin() const { return admin_; }
    const Screen& picture(int n) const { return pictures_[n]; }
    const Screen& list(Language language, const Flags& flags) {
        unsigned key = language * 32;
        for (int i = 0; i < 5; ++i) key |= flags[i] << i;
        auto it = lists_.find(key);
        if (it != lists_.end()) return it->second;
        return lists_[key] = draw([&] {
                   if (language == kSpanish) lcd_puts_x2(0, 0, BLACK, "SELECCIONA UN CUADRO");
                   else lcd_puts_x2(20, 0, BLACK, "SELECT A PICTURE");
                   for (int i = 0; i < 5; ++i)
                       if (flags[i]) lcd_puts(20, kCatalogue[i].row, BLACK, exhibit_.menu_title(i, language).c_str());
               });
    }

    // Which screen of the kiosk `s` is, for a report.
    std::string name_of(const Screen& s) {
        if (s == language_menu_) return "the language menu";
        if (s == wrong_key_) return "the wrong-key screen";
        if (s == admin_) return "the administration screen";
        for (int n = 0; n < 5; ++n)
            if (s == pictures_[n]) return "picture " + std::to_string(n + 1);
        for (Language l : {kSpanish, kEnglish})
            for (unsigned bits = 0; bits < 32; ++bits) {
                Flags f;
                for (int i = 0; i < 5; ++i) f[i] = (bits >> i) & 1;
                if (s == list(l, f))
                    return std::string(l == kSpanish ? "the Spanish" : "the English") + " list of flags " +
                           std::to_string(bits);
            }
        return "a screen the kiosk never draws";
    }

    // The clock's eight cells showing `hh:mm:ss` as the tick draws them: black on white.
    static std::vector<std::uint8_t> clock_cells(const std::string& text) {
        lcd_clear();
        lcd_puts(252, 224, BLACK, text.c_str());
        return cells(lcd_buffer);
    }
    static std::vector<std::uint8_t> cells(const std::uint8_t* frame) {
        std::vector<std::uint8_t> c;
        for (int y = 224; y < 240; ++y) c.insert(c.end(), &frame[y * 160 + 126], &frame[y * 160 + 158]);
        return c;
    }

private:
    static Screen draw(const std::function<void()>& on_clear_screen) {
        lcd_clear();
        on_clear_screen();
        return without_clock(lcd_buffer);
    }

    const Exhibit& exhibit_;
    Screen language_menu_, wrong_key_, admin_;
    std::array<Screen, 5> pictures_;
    std::map<unsigned, Screen> lists_;
};

}  // namespace soak

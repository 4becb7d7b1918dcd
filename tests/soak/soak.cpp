// kiosk_soak: hours of visitors and administrators on the real image booted from the flash image
// as a real board boots it (power cycles boot it again), headless. Random keypad
// presses (bounces and presses during a narration among them), administration sessions that
// show and hide pictures and set the clock, idle spells and power cycles, each step checked:
//   - the run never stops, makes no register access the chip would refuse and no misaligned access;
//   - the screen, once still, is the one the kiosk must draw next (language menu, wrong-key
//     screen, administration screen, the Spanish or English list for the flags as they are, one
//     of the five pictures), compared byte for byte with the clock's cells left out;
//   - every narration is heard whole: the frames of its units' recordings, in order, and the
//     units the unit recorder says were played are those units;
//   - every console answer byte for byte, and nothing on the console outside it;
//   - the clock: the real-time clock against the virtual time since it was last set, and the
//     clock on the screen against the real-time clock.
// The titles and the narrations' texts are those of the content folder the image was built
// from, whatever a museum has made of it.
// The same seed gives the same run, instruction for instruction.
//
//   kiosk_soak [--hours H | --minutes M] [--seed N]      (default: 12 hours, seed 1)
#include "board/board.hpp"
#include "front/app/board_setup.hpp"
#include "front/instruments/coverage.hpp"
#include "front/instruments/unit_recorder.hpp"

#include "lcd.h"
#include "lcd_frame.h"
#include "front/files/elf_file.hpp"
#include "front/files/flash_file.hpp"
#include "front/app/memory_images.hpp"
#include "front/host/rtc_battery.hpp"

#include "exhibition.hpp"
#include "spoken_units.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace emu;

namespace {

constexpr std::uint32_t kScreenBytes = LCD_BUFFER_SIZE;
constexpr Time kMs = kTicksPerMs, kSecond = kTicksPerSecond;

using Screen = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// What the kiosk draws, shows and says: its literals and layouts, stated here once more so that
// the run is judged against what the kiosk should do, not against what it happens to do.

enum Language { kSpanish = 0, kEnglish = 1 };

struct Picture {
    unsigned key;
    unsigned slot;  // of the five picture slots, in address order
    const char* text[2];  // the narration texts' symbols
    std::uint16_t row;
};
const Picture kCatalogue[5] = {
    {0x0, 2, {"pikachu_es", "pikachu_en"}, 48}, {0x4, 0, {"arbol_es", "arbol_en"}, 64},
    {0x8, 3, {"harry_es", "harry_en"}, 80},     {0xC, 4, {"mapa_es", "mapa_en"}, 96},
    {0x1, 1, {"padrino_es", "padrino_en"}, 112},
};
const char* const kFlagSymbols[5] = {"pikachu", "arbol", "harry", "mapa", "padrino"};

// What the museum wrote into the content folder the image was built from: the pictures' titles
// as the menus and the console list them, and the narrations' texts.
class Exhibit {
public:
    explicit Exhibit(const std::string& folder) {
        const exhibition::Exhibition content = exhibition::load_exhibition(folder);
        for (const exhibition::Diagnostic& d : content.all_diagnostics())
            if (d.severity == exhibition::Severity::error)
                throw std::runtime_error(folder + " is not the content an image can be built from: " + exhibition::format(d));
        for (int n = 0; n < 5; ++n) {
            const exhibition::Picture& picture = content.pictures[static_cast<std::size_t>(n)];
            const std::string number = std::to_string(n + 1);
            menu_[n][kSpanish] = number + " - " + picture.title_es.bytes;
            menu_[n][kEnglish] = number + " - " + picture.title_en.bytes;
            console_[n] = "\n " + number + " - " + picture.console_title.bytes + ":";
        }
        for (const exhibition::Narration* narration : content.narrations()) texts_[narration->name] = narration->text.bytes;
    }

    // "2 - Arbol bonito", as the menu in `language` lists picture n (from 0).
    const std::string& menu_title(int n, Language language) const { return menu_[n][language]; }
    // "\n 2 - Arbol bonito:", as the console's list of pictures names picture n.
    const std::string& console_line(int n) const { return console_[n]; }
    // The text of the narration `symbol` ("texto_presentacion", "arbol_es", ...), ISO 8859-1.
    const std::string& text(const std::string& symbol) const {
        const auto it = texts_.find(symbol);
        if (it == texts_.end()) throw std::runtime_error("the content folder has no narration " + symbol);
        return it->second;
    }

private:
    std::array<std::array<std::string, 2>, 5> menu_;
    std::array<std::string, 5> console_;
    std::map<std::string, std::string> texts_;
};

constexpr unsigned kAdminKey = 0xC, kSpanishKey = 0x0, kEnglishKey = 0x4;

const std::string kMenu =
    "  - Menu de administraci\xF3n: \n"
    "  - 1 - Actualizar la fecha y la hora: \n"
    "  - 2 - Cambiar estado de cuadros: \n"
    "  - 4 - Salir: \n";
const std::string kWrong = " Opci\xF3n incorrecta.Vuelve a introducir el n\xBA.\n";

using Flags = std::array<bool, 5>;

std::string console_list(const Exhibit& exhibit, const Flags& flags) {
    std::string s = "\nListado de cuadros disponibles\n";
    for (int i = 0; i < 5; ++i) s += exhibit.console_line(i) + (flags[i] ? " Mostrando\n" : " Oculto\n");
    return s + "\n 6 - Volver atr\xE1s";
}

// The screen without the clock's eight cells (y 224..239, x 252..315), which the tick redraws
// over whatever else is shown.
Screen without_clock(const std::uint8_t* frame) {
    Screen s(frame, frame + kScreenBytes);
    for (int y = 224; y < 240; ++y) std::fill(&s[y * 160 + 126], &s[y * 160 + 158], 0);
    return s;
}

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
                if (s == list(l, f)) return std::string(l == kSpanish ? "the Spanish" : "the English") + " list of flags " +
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

// ---------------------------------------------------------------------------------------------
// Dates as seconds from 2000-01-01 00:00:00, to compare clocks across carries.

std::int64_t days_from_2000(int year, int month, int day) {
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::int64_t y = year - 2000;
    std::int64_t days = y * 365 + (y + 3) / 4 + kBefore[month - 1] + day - 1;
    if (month > 2 && year % 4 == 0) ++days;
    return days;
}
int bcd(std::uint8_t v) { return (v >> 4) * 10 + (v & 0xF); }
std::int64_t seconds_of(const RtcCounters& c) {
    return days_from_2000(2000 + bcd(c.year), bcd(c.mon), bcd(c.mday)) * 86400 + bcd(c.hour) * 3600 + bcd(c.min) * 60 +
           bcd(c.sec);
}
std::string time_of_day(std::int64_t seconds) {
    char text[16];
    std::int64_t s = seconds % 86400;
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
    return text;
}
std::string clock_text(Time t) {
    char text[32];
    std::uint64_t s = t / kSecond;
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    return text;
}

// ---------------------------------------------------------------------------------------------

struct Options {
    Time duration = 12 * 3600 * kSecond;
    std::uint64_t seed = 1;
};

Options parse(int argc, char** argv) {
    Options o;
    auto number = [&](int& i, const char* what) {
        if (i + 1 >= argc) throw std::invalid_argument(std::string(what) + " needs a number");
        char* end = nullptr;
        double v = std::strtod(argv[++i], &end);
        if (*end || !(v > 0)) throw std::invalid_argument(std::string(what) + " " + argv[i] + ": expected a positive number");
        return v;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--hours") o.duration = static_cast<Time>(number(i, "--hours") * 3600 * kSecond);
        else if (a == "--minutes") o.duration = static_cast<Time>(number(i, "--minutes") * 60 * kSecond);
        else if (a == "--seed") o.seed = static_cast<std::uint64_t>(number(i, "--seed"));
        else throw std::invalid_argument(a + ": unknown option");
    }
    return o;
}

enum class Where { LanguageMenu, Admin, List, Picture };

class Soak {
public:
    explicit Soak(const Options& options) : options_(options), random_(options.seed), exhibit_(KIOSK_CONTENT_DIR) {
        const std::string dir = KIOSK_IMAGE_DIR;
        setup_.options.start = Start::Reset;
        setup_.flash = read_flash_image(dir + "/flash.bin");
        setup_.image = read_elf(dir + "/kiosk.elf");
        board_ = load_board(setup_);
        coverage_ = SuiteCoverage::from_environment(dir + "/kiosk.elf", "kiosk_soak");
        // A date of 2000..2098, so that a day of running never wraps the century.
        std::uniform_int_distribution<int> year(2000, 2098), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59);
        char start[32];
        std::snprintf(start, sizeof start, "%04d-%02d-%02dT%02d:%02d:%02d", year(random_), month(random_), day(random_),
                      hour(random_), minute(random_), minute(random_));
        board_->rtc.set_counters(*parse_rtc_date_time(start));
        clock_set_to_ = seconds_of(board_->rtc.counters());
        clock_set_at_ = 0;
        board_->boot();
        attach();
        // The pictures as the boot program places them: the manifest's files in their slots.
        std::vector<std::vector<std::uint8_t>> slots(kPictureSlots.count, std::vector<std::uint8_t>(kPictureSlots.slot_bytes));
        for (const MemoryImage& m : read_manifest(dir + "/manifest.txt")) {
            if (!kPictureSlots.starts_slot(m.address)) continue;
            std::ifstream in(m.file, std::ios::binary);
            in.read(reinterpret_cast<char*>(slots[kPictureSlots.index(m.address)].data()), kPictureSlots.slot_bytes);
        }
        book_ = std::make_unique<ScreenBook>(slots, exhibit_);
        std::printf("kiosk soak, seed %llu: %s of virtual time from %s\n", static_cast<unsigned long long>(options_.seed),
                    clock_text(options_.duration).c_str(), start);
    }

    int run() {
        const auto wall_start = std::chrono::steady_clock::now();
        arrive_at_language_menu("the start", true);
        Time next_report = 3600 * kSecond;
        while (!stopped_ && total_time() < options_.duration) {
            if (total_time() >= next_report) {  // a long run says how it goes, once a virtual hour
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
                std::printf("  %s: %llu steps, %llu problems, %.0f s of wall time\n", clock_text(total_time()).c_str(),
                            static_cast<unsigned long long>(steps_), static_cast<unsigned long long>(problems_), wall);
                std::fflush(stdout);
                next_report += 3600 * kSecond;
            }
            ++steps_;
            switch (where_) {
                case Where::LanguageMenu: language_menu_step(); break;
                case Where::List: list_step(); break;
                case Where::Picture: picture_step(); break;
                case Where::Admin: break;  // sessions run whole from the language menu
            }
            check_board();
        }
        if (!stopped_) idle(2 * kSecond);  // a last look at the clock
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        summary(wall);
        return problems_ == 0 ? 0 : 1;
    }

private:
    // -- the board and what it shows ------------------------------------------------------------

    void attach() {
        if (coverage_) coverage_->attach(*board_);
        recorder_.attach(*board_);
        board_->diagnostics.sink = [](const std::string&) {};
        board_->uart0.transmitted.connect([this](std::uint8_t byte) { serial_.push_back(static_cast<char>(byte)); });
        board_->codec.add_output_listener(
            [this](Time, AudioFrame frame, std::uint64_t count) { heard_.insert(heard_.end(), count, frame); });
    }
    Time total_time() const { return before_reset_ + board_->now(); }

    void run_for(Time duration) {
        if (stopped_) return;
        Board::Outcome outcome = board_->run_for(duration);
        if (outcome != Board::Outcome::TimeReached) {
            problem(std::string("the run stopped (") + board_->cpu.bus_error() + "), pc " +
                    board_->image()->describe(board_->cpu.pc()));
            stopped_ = true;
        }
    }

    void check_board() {
        Diagnostics& d = board_->diagnostics;
        if (d.refused_count() != refused_ || d.misaligned_count() != misaligned_) {
            refused_ = d.refused_count();
            misaligned_ = d.misaligned_count();
            std::string what = "refused register accesses " + std::to_string(refused_) + ", misaligned " +
                               std::to_string(misaligned_);
            for (const RefusedAccess& a : d.refused_accesses()) {
                char text[120];
                std::snprintf(text, sizeof text, "; %s %s 0x%08x (pc 0x%08x)", a.register_name.c_str(),
                              a.write ? "write" : "read", a.address, a.pc);
                what += text;
            }
            problem(what);
        }
        for (; warnings_ < d.warnings().size(); ++warnings_) problem("the board warned: " + d.warnings()[warnings_]);
        if (!serial_.empty() && where_ != Where::Admin) {
            problem("the console said, outside the administration console: " + printable(serial_));
            serial_.clear();
        }
    }

    void press(unsigned key, Time hold) {
        board_->keypad.press(key);
        run_for(hold);
        board_->keypad.release(key);
        ++presses_;
    }
    void bounce(unsigned key) {
        board_->keypad.bounce(key, 10 * kMs);
        run_for(20 * kMs);
        ++bounces_;
    }
    Time random_hold() { return std::uniform_int_distribution<Time>(150 * kMs, 450 * kMs)(random_); }
    unsigned random_key() { return std::uniform_int_distribution<unsigned>(0, 15)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    // Runs until the kiosk has spoken and then stayed silent for 300 ms (at most a minute); false
    // if nothing was spoken in `wait_for`.
    bool wait_until_quiet(Time wait_for = 60 * kSecond) {
        const Time quiet = 300 * kMs, limit = board_->now() + wait_for;
        board_->iis.sync();
        std::uint64_t frames = board_->iis.frames();
        Time last_change = board_->now();
        bool played = false;
        while (!stopped_ && board_->now() < limit) {
            run_for(50 * kMs);
            board_->iis.sync();
            if (board_->iis.frames() != frames) {
                frames = board_->iis.frames();
                played = true;
                last_change = board_->now();
            }
            if (played && board_->now() - last_change >= quiet) return true;
        }
        return played;
    }

    Screen screen() {
        return without_clock(board_->cpu.host_pointer(board_->symbol("lcd_buffer"), kScreenBytes));
    }
    // The screen once it stays as it is for 20 ms: drawing never takes that long.
    Screen still_screen() {
        Screen s = screen();
        for (int i = 0; i < 20 && !stopped_; ++i) {
            run_for(20 * kMs);
            Screen again = screen();
            if (again == s) return s;
            s = std::move(again);
        }
        return s;
    }
    void expect_screen(const Screen& expected, const std::string& what) {
        ++screens_checked_[what];
        Screen s = still_screen();
        if (s != expected) problem("expected " + what + " on the screen, saw " + book_->name_of(s));
    }

    // -- narrations ------------------------------------------------------------------------------

    // The frames the recordings of a text's units hold, as far as each slot holds them.
    std::vector<AudioFrame> narration(const std::string& latin1) {
        auto it = narrations_.find(latin1);
        if (it != narrations_.end()) return it->second;
        std::vector<AudioFrame> frames;
        // The speech engine built for the host says which slots the kiosk plays for the text.
        for (std::size_t u : syllables::units_spoken(latin1)) {
            const std::uint32_t slot_bytes = kSyllableBank.slot_bytes;
            const std::uint8_t* slot = board_->cpu.host_pointer(kSyllableBank.slot(static_cast<unsigned>(u)), slot_bytes);
            for (std::uint32_t i = 0; i + 8 <= slot_bytes; ++i)
                if (std::memcmp(slot + i, "data", 4) == 0) {
                    std::uint32_t n;
                    std::memcpy(&n, slot + i + 4, 4);
                    n = std::min<std::uint32_t>(n, slot_bytes - i - 8) / 4;
                    for (std::uint32_t f = 0; f < n; ++f) {
                        AudioFrame frame;
                        std::memcpy(&frame, slot + i + 8 + 4 * f, 4);
                        if (!(frame == AudioFrame{})) frames.push_back(frame);
                    }
                    break;
                }
        }
        return narrations_[latin1] = frames;
    }
    // What was heard since it was last forgotten is the narration of `symbol`, whole (silence
    // left out on both sides: the interface running dry for a moment is no loss), and the units
    // recorded meanwhile are its units.
    void expect_heard(const std::string& symbol) {
        std::vector<AudioFrame> got;
        for (const AudioFrame& f : heard_)
            if (!(f == AudioFrame{})) got.push_back(f);
        const std::vector<std::size_t> played(recorder_.units().begin() + static_cast<std::ptrdiff_t>(units_heard_),
                                              recorder_.units().end());
        forget_heard();
        if (symbol.empty()) {
            if (!got.empty()) problem(std::to_string(got.size()) + " frames heard where the kiosk should be silent");
            if (!played.empty()) problem("the units " + UnitRecorder::names(played) + " recorded where the kiosk should be silent");
            return;
        }
        const std::vector<AudioFrame>& expected = narration(exhibit_.text(symbol));
        ++narrations_checked_[symbol == "texto_presentacion" ? "the welcome" : "picture descriptions"];
        frames_compared_ += expected.size();
        if (got != expected)
            problem("the narration " + symbol + " was not heard whole: " + std::to_string(got.size()) + " frames of " +
                    std::to_string(expected.size()));
        const std::vector<std::size_t> units = syllables::units_spoken(exhibit_.text(symbol));
        units_compared_ += units.size();
        if (played != units)
            problem("the narration " + symbol + " was recorded as the units " + UnitRecorder::names(played));
    }
    void forget_heard() {
        heard_.clear();
        units_heard_ = recorder_.units().size();
    }

    // -- the clock -------------------------------------------------------------------------------

    // The real-time clock against the virtual time since it was last set: the first second
    // after a setting may be short, so the two agree within a second. With `on_screen`, the
    // clock the tick draws too (once a tick has come since the screen was last cleared or the
    // clock last set).
    void check_clock(bool on_screen = true) {
        const std::int64_t clock = seconds_of(board_->rtc.counters());
        const double expected = static_cast<double>(clock_set_to_) +
                                static_cast<double>(total_time() - clock_set_at_) / static_cast<double>(kSecond);
        const double off = static_cast<double>(clock) - expected;
        max_clock_off_ = std::max(max_clock_off_, std::fabs(off));
        if (std::fabs(off) > 1.05) problem("the real-time clock is " + std::to_string(off) + " s off the virtual time");
        if (!on_screen) return;
        // The tick drew the clock less than a second ago: the time then, or a second later.
        const std::vector<std::uint8_t> shown =
            ScreenBook::cells(board_->cpu.host_pointer(board_->symbol("lcd_buffer"), kScreenBytes));
        ++clock_checks_;
        if (shown != ScreenBook::clock_cells(time_of_day(clock)) && shown != ScreenBook::clock_cells(time_of_day(clock - 1)))
            problem("the screen's clock does not show " + time_of_day(clock) + " or the second before");
    }

    void idle(Time duration) {
        ++idles_;
        const Screen before = screen();
        run_for(duration);
        if (screen() != before) problem("the screen changed while nobody did anything: now " + book_->name_of(screen()));
        expect_heard("");
        check_clock();
    }
    Time random_idle() {
        double seconds = std::exponential_distribution<double>(1.0 / 60)(random_);
        return static_cast<Time>(std::clamp(seconds, 1.5, 900.0) * static_cast<double>(kSecond));
    }

    // -- the kiosk's states ------------------------------------------------------------------------

    // A pass of the language menu begins: the menu, the welcome spoken whole. After a boot the
    // console has sent the boot program's lines and the start-up banner: the same every time,
    // and no fatal error.
    void arrive_at_language_menu(const char* after, bool booted = false) {
        if (!wait_until_quiet()) problem(std::string("no welcome after ") + after);
        if (booted) {
            if (banner_.empty() && serial_.rfind("\nViRo boot: loading the flash image\n", 0) == 0 &&
                serial_.find(" pieces checked, starting the kiosk\n*******************************************\n\nViRo Firmware") !=
                    std::string::npos &&
                serial_.find("ERROR FATAL") == std::string::npos)
                banner_ = serial_;
            if (serial_ != banner_) problem("the start-up banner was " + printable(serial_));
            serial_.clear();
        }
        expect_screen(book_->language_menu(), "the language menu");
        expect_heard("texto_presentacion");
        where_ = Where::LanguageMenu;
    }

    // The longest isr_tick, entry to return, over every tick of the run (each board's record
    // is taken before a power cycle replaces it).
    void note_ticks() {
        const Board::IrqRecord& tick = board_->irq_records()[source::kTick];
        ticks_ += tick.count;
        worst_tick_ = std::max(worst_tick_, tick.max_instructions);
    }

    void power_cycle() {
        ++power_cycles_;
        check_board();
        note_ticks();
        before_reset_ += board_->now();
        if (coverage_) coverage_->detach();
        recorder_.detach();
        reset_board(board_, setup_);
        refused_ = misaligned_ = 0;
        warnings_ = 0;
        attach();
        flags_.fill(true);
        forget_heard();
        arrive_at_language_menu("a power cycle", true);
    }

    // A press during a narration, let go long before it ends: not seen, the narration goes on.
    void maybe_press_while_speaking() {
        if (!chance(0.25)) return;
        run_for(std::uniform_int_distribution<Time>(200 * kMs, 1000 * kMs)(random_));
        press(random_key(), 80 * kMs);
        ++presses_while_speaking_;
    }

    void language_menu_step() {
        const double r = std::uniform_real_distribution<double>(0, 1)(random_);
        forget_heard();
        if (r < 0.30) {
            press(kAdminKey, random_hold());
            where_ = Where::Admin;
            run_for(300 * kMs);
            expect_screen(book_->admin(), "the administration screen");
            expect_heard("");
            admin_session();
        } else if (r < 0.50) {
            static constexpr unsigned kWrongKeys[] = {2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 1};
            if (chance(0.4)) bounce(random_key());
            else press(kWrongKeys[std::uniform_int_distribution<int>(0, 12)(random_)], random_hold());
            run_for(300 * kMs);
            expect_screen(book_->wrong_key(), "the wrong-key screen");
            run_for(1500 * kMs);  // the welcome has begun
            maybe_press_while_speaking();
            arrive_at_language_menu("the wrong-key screen");
        } else if (r < 0.80) {
            language_ = r < 0.65 ? kSpanish : kEnglish;
            press(language_ == kSpanish ? kSpanishKey : kEnglishKey, random_hold());
            run_for(300 * kMs);
            where_ = Where::List;
            expect_screen(book_->list(language_, flags_), list_name());
            expect_heard("");
        } else if (r < 0.93) {
            idle(random_idle());
        } else {
            power_cycle();
        }
    }

    std::string list_name() const { return language_ == kSpanish ? "the Spanish list" : "the English list"; }

    // A key taken as the choice of a visitor list: a visible picture's key shows the picture
    // while its description is spoken; any other key leaves the list.
    void chosen(unsigned key) {
        for (int n = 0; n < 5; ++n) {
            if (kCatalogue[n].key != key || !flags_[n]) continue;
            run_for(300 * kMs);
            expect_screen(book_->picture(n), "picture " + std::to_string(n + 1));
            maybe_press_while_speaking();
            wait_until_quiet();
            expect_heard(kCatalogue[n].text[language_]);
            expect_screen(book_->picture(n), "picture " + std::to_string(n + 1));
            where_ = Where::Picture;
            return;
        }
        run_for(300 * kMs);
        expect_screen(book_->list(language_, flags_), list_name());
        expect_heard("");
        where_ = Where::List;
    }

    void list_step() {
        const double r = std::uniform_real_distribution<double>(0, 1)(random_);
        forget_heard();
        if (r < 0.70) {
            unsigned key = r < 0.55 ? kCatalogue[std::uniform_int_distribution<int>(0, 4)(random_)].key : random_key();
            press(key, random_hold());
            chosen(key);
        } else if (r < 0.80) {
            bounce(random_key());  // read as no key at all
            chosen(0xFF);
        } else if (r < 0.92) {
            idle(random_idle());
        } else {
            power_cycle();
        }
    }

    // A picture ends with any key going down; the list is drawn again, and the key, still
    // held, is the next choice. A bounce ends the picture and is gone before the list asks.
    void picture_step() {
        const double r = std::uniform_real_distribution<double>(0, 1)(random_);
        forget_heard();
        if (r < 0.60) {
            unsigned key = r < 0.45 ? kCatalogue[std::uniform_int_distribution<int>(0, 4)(random_)].key : random_key();
            press(key, random_hold());
            chosen(key);
        } else if (r < 0.75) {
            bounce(random_key());
            chosen(0xFF);
        } else if (r < 0.90) {
            idle(random_idle());
        } else {
            power_cycle();
        }
    }

    // -- the administration console ----------------------------------------------------------------

    // Types a line and expects exactly `reply`.
    void exchange(const std::string& line, const std::string& reply) {
        board_->uart0.send_to_board(line);
        run_for(static_cast<Time>(line.size()) * 100 * kTicksPerUs + 150 * kMs);
        serial_bytes_ += serial_.size();
        if (serial_ != reply) {
            std::size_t at = 0;
            while (at < serial_.size() && at < reply.size() && serial_[at] == reply[at]) ++at;
            problem("the console answered " + printable(line) + " with " + printable(serial_.substr(at)) +
                    " where it should say " + printable(reply.substr(at)) + " (from byte " + std::to_string(at) + ")");
        }
        serial_.clear();
    }

    void admin_session() {
        ++admin_sessions_;
        if (serial_ != kMenu) problem("the console did not open with its menu: " + printable(serial_));
        serial_.clear();
        for (int ops = std::uniform_int_distribution<int>(1, 5)(random_); ops > 0 && !stopped_; --ops) {
            const double r = std::uniform_real_distribution<double>(0, 1)(random_);
            if (r < 0.40) {
                exchange("2\n", console_list(exhibit_, flags_));
                for (int n = std::uniform_int_distribution<int>(0, 4)(random_); n > 0; --n) {
                    if (chance(0.15)) {
                        exchange(chance(0.5) ? "7\n" : "0\n", kWrong + console_list(exhibit_, flags_));
                        continue;
                    }
                    int picture = std::uniform_int_distribution<int>(1, 5)(random_);
                    flags_[picture - 1] = !flags_[picture - 1];
                    exchange(std::to_string(picture + (chance(0.1) ? 256 : 0)) + "\n", console_list(exhibit_, flags_));
                }
                exchange("6\n", kMenu);
                for (int i = 0; i < 5; ++i)
                    if ((board_->cpu.host_pointer(board_->symbol(kFlagSymbols[i]), 1)[0] != 0) != flags_[i])
                        problem(std::string("the flag ") + kFlagSymbols[i] + " is not what the console was told");
            } else if (r < 0.75) {
                set_clock();
            } else {
                static constexpr const char* kWrongOptions[] = {"0\n", "3\n", "5\n", "9\n", "255\n", "\n"};
                exchange(kWrongOptions[std::uniform_int_distribution<int>(0, 5)(random_)], kWrong + kMenu);
            }
        }
        exchange("4\n", "");
        arrive_at_language_menu("the administration console");
    }

    void set_clock() {
        ++clock_settings_;
        std::uniform_int_distribution<int> year(0, 98), month(1, 12), hour(0, 23), minute(0, 59);
        const int y = year(random_), m = month(random_);
        static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int last = kDays[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
        const int d = std::uniform_int_distribution<int>(1, last)(random_);
        const int h = hour(random_), mi = minute(random_), s = minute(random_);
        exchange("1\n", "\nIntroduzca nueva fecha:\n  - Dia: ");
        exchange(std::to_string(d) + "\n", "  - Mes: ");
        exchange(std::to_string(m) + "\n", "  - A\xF1o (2 digitos): ");
        exchange(std::to_string(y) + "\n", "Introduzca nueva hora\n  - Hora: ");
        exchange(std::to_string(h) + "\n", "  - Minuto: ");
        exchange(std::to_string(mi) + "\n", "  - Segundo: ");
        // The clock is set as the line feed of the seconds arrives: about a frame time after
        // the line's last byte has been sent.
        const std::string seconds = std::to_string(s) + "\n";
        const Time sent_at = total_time();
        exchange(seconds, kMenu);
        clock_set_to_ = days_from_2000(2000 + y, m, d) * 86400 + h * 3600 + mi * 60 + s;
        clock_set_at_ = sent_at + static_cast<Time>(seconds.size()) * 86 * kTicksPerUs;
        char text[32];
        std::snprintf(text, sizeof text, "20%02d-%02d-%02dT%02d:%02d:%02d", y, m, d, h, mi, s);
        RtcCounters expected = *parse_rtc_date_time(text);
        RtcCounters now = board_->rtc.counters();
        if (now.wday != expected.wday) problem(std::string("the day of the week of ") + text + " is not kept");
        check_clock(false);
    }

    // -- reporting -----------------------------------------------------------------------------------

    static std::string printable(const std::string& s) {
        std::string out = "\"";
        for (unsigned char c : s.substr(0, 120)) {
            if (c == '\n') out += "\\n";
            else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
            else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
        return out + (s.size() > 120 ? "...\"" : "\"");
    }

    void problem(const std::string& what) {
        if (++problems_ <= 20)
            std::printf("  step %llu at %s: %s\n", static_cast<unsigned long long>(steps_), clock_text(total_time()).c_str(),
                        what.c_str());
    }

    void summary(double wall) {
        auto list = [](const std::map<std::string, std::uint64_t>& counts) {
            std::uint64_t total = 0;
            std::string parts;
            for (const auto& [what, n] : counts) {
                total += n;
                parts += (parts.empty() ? "" : ", ") + what + " " + std::to_string(n);
            }
            return std::to_string(total) + " (" + parts + ")";
        };
        const double virtual_seconds = static_cast<double>(total_time()) / static_cast<double>(kSecond);
        std::printf("  %s of virtual time in %.1f s of wall time (%.0fx), %llu steps%s\n", clock_text(total_time()).c_str(),
                    wall, virtual_seconds / wall, static_cast<unsigned long long>(steps_), stopped_ ? ", STOPPED" : "");
        std::printf("  presses %llu, bounces %llu, presses while speaking %llu, idle spells %llu, power cycles %llu\n",
                    static_cast<unsigned long long>(presses_), static_cast<unsigned long long>(bounces_),
                    static_cast<unsigned long long>(presses_while_speaking_), static_cast<unsigned long long>(idles_),
                    static_cast<unsigned long long>(power_cycles_));
        std::printf("  administration sessions %llu, clock settings %llu, console bytes checked %llu\n",
                    static_cast<unsigned long long>(admin_sessions_), static_cast<unsigned long long>(clock_settings_),
                    static_cast<unsigned long long>(serial_bytes_));
        std::printf("  screens checked: %s\n", list(screens_checked_).c_str());
        std::printf("  narrations heard whole: %s, %llu frames and %llu units compared\n", list(narrations_checked_).c_str(),
                    static_cast<unsigned long long>(frames_compared_), static_cast<unsigned long long>(units_compared_));
        std::printf("  clock checks %llu, real-time clock at most %.2f s off the virtual time; final clock %s\n",
                    static_cast<unsigned long long>(clock_checks_), max_clock_off_, board_->rtc.date_time().c_str());
        note_ticks();
        std::printf("  isr_tick: longest %llu instructions (%llu cycles) over all %llu ticks\n",
                    static_cast<unsigned long long>(worst_tick_),
                    static_cast<unsigned long long>(worst_tick_ * board_->cpu.cpi()), static_cast<unsigned long long>(ticks_));
        std::printf("  problems: %llu\n", static_cast<unsigned long long>(problems_));
    }

    Options options_;
    std::mt19937_64 random_;
    Exhibit exhibit_;
    BoardSetup setup_;
    std::unique_ptr<Board> board_;
    UnitRecorder recorder_;  // its units carry over from board to board
    std::size_t units_heard_ = 0;
    std::unique_ptr<SuiteCoverage> coverage_;  // with S3CEV40_COVERAGE_DIR set: make coverage
    std::unique_ptr<ScreenBook> book_;
    Time before_reset_ = 0;  // virtual time of the boards before the last power cycle
    bool stopped_ = false;

    Where where_ = Where::LanguageMenu;
    Language language_ = kSpanish;
    Flags flags_{true, true, true, true, true};
    std::int64_t clock_set_to_ = 0;  // seconds from 2000
    Time clock_set_at_ = 0;         // total virtual time then

    std::vector<AudioFrame> heard_;
    std::string serial_;
    std::string banner_;
    std::map<std::string, std::vector<AudioFrame>> narrations_;

    std::uint64_t steps_ = 0, problems_ = 0, presses_ = 0, bounces_ = 0, presses_while_speaking_ = 0, idles_ = 0;
    std::uint64_t ticks_ = 0, worst_tick_ = 0;
    std::uint64_t power_cycles_ = 0, admin_sessions_ = 0, clock_settings_ = 0, serial_bytes_ = 0, clock_checks_ = 0;
    std::uint64_t frames_compared_ = 0, units_compared_ = 0, refused_ = 0, misaligned_ = 0;
    std::size_t warnings_ = 0;
    double max_clock_off_ = 0;
    std::map<std::string, std::uint64_t> screens_checked_, narrations_checked_;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        Soak soak(parse(argc, argv));
        return soak.run();
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "kiosk_soak: %s\nusage: kiosk_soak [--hours H | --minutes M] [--seed N]\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiosk_soak: %s\n", e.what());
        return 2;
    }
}

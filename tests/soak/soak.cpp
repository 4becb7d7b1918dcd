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
//
// Here the visitors and the run; the board under the soak is soak_board, what the kiosk must
// show and say kiosk_expectations, the narrations heard narrations, the clock clock_check, the
// console's sessions administrator, and what is counted and found report.
#include "administrator.hpp"
#include "clock_check.hpp"
#include "dates.hpp"
#include "kiosk_expectations.hpp"
#include "narrations.hpp"
#include "report.hpp"
#include "soak_board.hpp"
#include "soak_options.hpp"

#include "board/memory_map.hpp"
#include "front/app/memory_images.hpp"
#include "front/host/rtc_battery.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace emu;
using namespace soak;

namespace {

enum class Where { LanguageMenu, Admin, List, Picture };

// Visitors at the keypad and an administrator at the console, at random from the seed, every
// step checked: the kiosk's screens, narrations, console and clock.
class Soak {
public:
    explicit Soak(const Options& options)
        : options_(options),
          random_(options.seed),
          exhibit_(KIOSK_CONTENT_DIR),
          kiosk_(report_, KIOSK_IMAGE_DIR),
          narrations_(kiosk_, exhibit_, report_),
          clock_(kiosk_, report_),
          administrator_(kiosk_, exhibit_, report_, clock_, random_) {
        report_.now = [this] { return kiosk_.total_time(); };
        const std::string dir = KIOSK_IMAGE_DIR;
        // A date of 2000..2098, so that a day of running never wraps the century.
        std::uniform_int_distribution<int> year(2000, 2098), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59);
        char start[32];
        std::snprintf(start, sizeof start, "%04d-%02d-%02dT%02d:%02d:%02d", year(random_), month(random_), day(random_),
                      hour(random_), minute(random_), minute(random_));
        kiosk_.board().rtc.set_counters(*parse_rtc_date_time(start));
        clock_.set(seconds_of(kiosk_.board().rtc.counters()), 0);
        kiosk_.boot();
        // The pictures as the boot program places them: the manifest's files in their slots.
        std::vector<std::vector<std::uint8_t>> slots(kPictureSlots.count,
                                                     std::vector<std::uint8_t>(kPictureSlots.slot_bytes));
        for (const MemoryImage& m : read_manifest(dir + "/manifest.txt")) {
            if (!kPictureSlots.starts_slot(m.address)) continue;
            std::ifstream in(m.file, std::ios::binary);
            in.read(reinterpret_cast<char*>(slots[kPictureSlots.index(m.address)].data()), kPictureSlots.slot_bytes);
        }
        book_ = std::make_unique<ScreenBook>(slots, exhibit_);
        std::printf("kiosk soak, seed %llu: %s of virtual time from %s\n",
                    static_cast<unsigned long long>(options_.seed), clock_text(options_.duration).c_str(), start);
    }

    int run() {
        const auto wall_start = std::chrono::steady_clock::now();
        const auto wall = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        };
        arrive_at_language_menu("the start", true);
        Time next_report = 3600 * kSecond;
        while (!kiosk_.stopped() && kiosk_.total_time() < options_.duration) {
            if (kiosk_.total_time() >= next_report) {  // a long run says how it goes, once a virtual hour
                report_.progress(wall());
                next_report += 3600 * kSecond;
            }
            ++report_.tally.steps;
            switch (where_) {
                case Where::LanguageMenu: language_menu_step(); break;
                case Where::List: list_step(); break;
                case Where::Picture: picture_step(); break;
                case Where::Admin: break;  // sessions run whole from the language menu
            }
            check_board();
        }
        if (!kiosk_.stopped()) idle(2 * kSecond);  // a last look at the clock
        kiosk_.note_ticks();
        report_.summary(wall(), kiosk_.stopped(), kiosk_.board().rtc.date_time(), kiosk_.board().cpu.cpi());
        return report_.problems() == 0 ? 0 : 1;
    }

private:
    // What the board did wrong, and anything on the console outside the administration console.
    void check_board() {
        kiosk_.check_accesses();
        if (!kiosk_.serial.empty() && where_ != Where::Admin) {
            report_.problem("the console said, outside the administration console: " + printable(kiosk_.serial));
            kiosk_.serial.clear();
        }
    }

    void power_cycle() {
        ++report_.tally.power_cycles;
        check_board();
        kiosk_.power_cycle();
        flags_.fill(true);
        kiosk_.forget_heard();
        arrive_at_language_menu("a power cycle", true);
    }

    Time random_hold() { return std::uniform_int_distribution<Time>(150 * kMs, 450 * kMs)(random_); }
    unsigned random_key() { return std::uniform_int_distribution<unsigned>(0, 15)(random_); }

    // A pass of the language menu begins: the menu, the welcome spoken whole. After a boot the
    // console has sent the boot program's lines and the start-up banner: the same every time,
    // and no fatal error.
    void arrive_at_language_menu(const char* after, bool booted = false) {
        if (!kiosk_.wait_until_quiet()) report_.problem(std::string("no welcome after ") + after);
        if (booted) {
            if (banner_.empty() && kiosk_.serial.rfind("\nViRo boot: loading the flash image\n", 0) == 0 &&
                kiosk_.serial.find(" pieces checked, starting the "
                                   "kiosk\n*******************************************\n\nViRo Firmware") !=
                    std::string::npos &&
                kiosk_.serial.find("ERROR FATAL") == std::string::npos)
                banner_ = kiosk_.serial;
            if (kiosk_.serial != banner_) report_.problem("the start-up banner was " + printable(kiosk_.serial));
            kiosk_.serial.clear();
        }
        expect_screen(book_->language_menu(), "the language menu");
        narrations_.expect_heard("texto_presentacion");
        where_ = Where::LanguageMenu;
    }

    // A press during a narration, let go long before it ends: not seen, the narration goes on.
    void maybe_press_while_speaking() {
        if (!chance(random_, 0.25)) return;
        kiosk_.run_for(std::uniform_int_distribution<Time>(200 * kMs, 1000 * kMs)(random_));
        kiosk_.press(random_key(), 80 * kMs);
        ++report_.tally.presses_while_speaking;
    }

    void language_menu_step() {
        const double r = std::uniform_real_distribution<double>(0, 1)(random_);
        kiosk_.forget_heard();
        if (r < 0.30) {
            kiosk_.press(kAdminKey, random_hold());
            where_ = Where::Admin;
            kiosk_.run_for(300 * kMs);
            expect_screen(book_->admin(), "the administration screen");
            narrations_.expect_heard("");
            administrator_.session(flags_);
            arrive_at_language_menu("the administration console");
        } else if (r < 0.50) {
            static constexpr unsigned kWrongKeys[] = {2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 1};
            if (chance(random_, 0.4)) kiosk_.bounce(random_key());
            else kiosk_.press(kWrongKeys[std::uniform_int_distribution<int>(0, 12)(random_)], random_hold());
            kiosk_.run_for(300 * kMs);
            expect_screen(book_->wrong_key(), "the wrong-key screen");
            kiosk_.run_for(1500 * kMs);  // the welcome has begun
            maybe_press_while_speaking();
            arrive_at_language_menu("the wrong-key screen");
        } else if (r < 0.80) {
            language_ = r < 0.65 ? kSpanish : kEnglish;
            kiosk_.press(language_ == kSpanish ? kSpanishKey : kEnglishKey, random_hold());
            kiosk_.run_for(300 * kMs);
            where_ = Where::List;
            expect_screen(book_->list(language_, flags_), list_name());
            narrations_.expect_heard("");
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
            kiosk_.run_for(300 * kMs);
            expect_screen(book_->picture(n), "picture " + std::to_string(n + 1));
            maybe_press_while_speaking();
            kiosk_.wait_until_quiet();
            narrations_.expect_heard(kCatalogue[n].text[language_]);
            expect_screen(book_->picture(n), "picture " + std::to_string(n + 1));
            where_ = Where::Picture;
            return;
        }
        kiosk_.run_for(300 * kMs);
        expect_screen(book_->list(language_, flags_), list_name());
        narrations_.expect_heard("");
        where_ = Where::List;
    }

    void list_step() {
        const double r = std::uniform_real_distribution<double>(0, 1)(random_);
        kiosk_.forget_heard();
        if (r < 0.70) {
            unsigned key = r < 0.55 ? kCatalogue[std::uniform_int_distribution<int>(0, 4)(random_)].key : random_key();
            kiosk_.press(key, random_hold());
            chosen(key);
        } else if (r < 0.80) {
            kiosk_.bounce(random_key());  // read as no key at all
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
        kiosk_.forget_heard();
        if (r < 0.60) {
            unsigned key = r < 0.45 ? kCatalogue[std::uniform_int_distribution<int>(0, 4)(random_)].key : random_key();
            kiosk_.press(key, random_hold());
            chosen(key);
        } else if (r < 0.75) {
            kiosk_.bounce(random_key());
            chosen(0xFF);
        } else if (r < 0.90) {
            idle(random_idle());
        } else {
            power_cycle();
        }
    }

    void idle(Time duration) {
        ++report_.tally.idles;
        const Screen before = kiosk_.screen();
        kiosk_.run_for(duration);
        if (kiosk_.screen() != before)
            report_.problem("the screen changed while nobody did anything: now " + book_->name_of(kiosk_.screen()));
        narrations_.expect_heard("");
        clock_.check();
    }

    Time random_idle() {
        double seconds = std::exponential_distribution<double>(1.0 / 60)(random_);
        return static_cast<Time>(std::clamp(seconds, 1.5, 900.0) * static_cast<double>(kSecond));
    }

    void expect_screen(const Screen& expected, const std::string& what) {
        ++report_.tally.screens_checked[what];
        Screen s = kiosk_.still_screen();
        if (s != expected) report_.problem("expected " + what + " on the screen, saw " + book_->name_of(s));
    }

    Options options_;
    Random random_;
    Exhibit exhibit_;
    Report report_;
    SoakBoard kiosk_;
    Narrations narrations_;
    ClockCheck clock_;
    Administrator administrator_;
    std::unique_ptr<ScreenBook> book_;

    Where where_ = Where::LanguageMenu;
    Language language_ = kSpanish;
    Flags flags_{true, true, true, true, true};
    std::string banner_;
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

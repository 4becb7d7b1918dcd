// The whole kiosk on the emulated board, from the shipped image and media: what a visitor and
// an administrator see and hear, driven by keys and serial input as a person would.
#include "harness/board_fixture.hpp"
#include "harness/kiosk_fixture.hpp"

#include "front/control/audio_commands.hpp"
#include "front/control/display_commands.hpp"
#include "front/control/keypad_commands.hpp"
#include "front/control/script.hpp"
#include "front/host/rtc_battery.hpp"

using namespace boardtest;

namespace {

class KioskTest : public KioskFixture {};

TEST_F(KioskTest, LanguageMenuIsDrawnAndTheWelcomeSpoken) {
    boot_to_language_menu();
    EXPECT_EQ(text_at(20, 0, 10, 2), "MUSEO VIRO");
    EXPECT_EQ(text_at(20, 32, 17), "IDIOMA - LANGUAJE");
    EXPECT_EQ(text_at(20, 48, 11), "1 - Espa\xF1ol");
    EXPECT_EQ(text_at(20, 64, 11), "2 - English");
    EXPECT_EQ(text_at(20, 224, 18), "4 - Administracion");
    expect_heard(units_of(welcome()));
}

TEST_F(KioskTest, EachLanguageKeyLeadsWhereTheMenuSays) {
    struct Case {
        const char* what;
        unsigned key;
        bool bounce;
        int x, y, scale;
        const char* text;
    };
    const Case cases[] = {
        {"0: the Spanish menu", 0x0, false, 0, 0, 2, "SELECCIONA UN CUADRO"},
        {"4: the English menu", 0x4, false, 20, 0, 2, "SELECT A PICTURE"},
        {"C: administration", 0xC, false, 80, 50, 2, "MODO ADMIN"},
        {"5: a wrong key", 0x5, false, 20, 0, 2, "TECLA NO CORRECTA"},
        {"a bounce reads as a wrong key", 0x0, true, 20, 0, 2, "TECLA NO CORRECTA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot_to_language_menu();
        if (c.bounce) bounce(c.key);
        else press(c.key);
        run_for(200 * emu::kTicksPerMs);
        EXPECT_EQ(text_at(c.x, c.y, static_cast<int>(std::string(c.text).size()), c.scale), c.text);
    }
}

TEST_F(KioskTest, WrongKeyScreenThenTheLanguageMenuAndWelcomeAgain) {
    boot_to_language_menu();
    press(0x9);
    run_for(200 * emu::kTicksPerMs);
    EXPECT_EQ(text_at(20, 32, 12, 2), "KEY NO RIGHT");
    EXPECT_EQ(text_at(20, 82, 11), "2 - English") << "82, not 80";
    heard.clear();
    wait_until_quiet();
    EXPECT_EQ(text_at(20, 0, 10, 2), "MUSEO VIRO");
    expect_heard(units_of(welcome()));
}

TEST_F(KioskTest, APictureFillsTheScreenWhileItsDescriptionIsSpoken) {
    boot_to_language_menu();
    press(0x0);  // Spanish
    run_for(300 * emu::kTicksPerMs);
    for (const auto& [n, y] : {std::pair{1, 48}, std::pair{5, 112}})
        EXPECT_EQ(text_at(20, y, static_cast<int>(menu_line(n, true).size())), menu_line(n, true));
    heard.clear();
    press(0x0);  // picture 1
    run_for(500 * emu::kTicksPerMs);
    expect_screen_is_picture("picachu.bmp");
    wait_until_quiet();
    expect_heard(units_of(text("pikachu_es")));
    expect_screen_is_picture("picachu.bmp");
    // The one gap since the welcome: from its last frame to the description's first, the keys,
    // the menu and the picture in between (about a second). The description has no stutter.
    EXPECT_EQ(sound_gaps.stutter_count().gaps, 0u);
    EXPECT_EQ(sound_gaps.silences().gaps, 1u);
    EXPECT_GT(sound_gaps.silences().frames, 10'000u);
    EXPECT_EQ(sound_gaps.untold().gaps, 0u);
}

TEST_F(KioskTest, Key1SelectsPictureFiveAndTheEndingKeyIsTheNextChoice) {
    boot_to_language_menu();
    press(0x4);  // English
    run_for(300 * emu::kTicksPerMs);
    EXPECT_EQ(text_at(20, 112, static_cast<int>(menu_line(5, false).size())), menu_line(5, false));
    heard.clear();
    press(0x1);
    run_for(500 * emu::kTicksPerMs);
    expect_screen_is_picture("padrino.bmp");
    wait_until_quiet();
    expect_heard(units_of(text("padrino_en")));
    // Holding key 4 ends the picture; still held after the redraw, it chooses picture 2.
    heard.clear();
    board->keypad.press(0x4);
    run_for(400 * emu::kTicksPerMs);
    board->keypad.release(0x4);
    run_for(600 * emu::kTicksPerMs);
    expect_screen_is_picture("arbol.bmp");
}

TEST_F(KioskTest, AdministrationSessionByteForByte) {
    boot_to_language_menu();
    press(0xC);
    const std::string menu =
        "  - Menu de administraci\xF3n: \n"
        "  - 1 - Actualizar la fecha y la hora: \n"
        "  - 2 - Cambiar estado de cuadros: \n"
        "  - 4 - Salir: \n";
    auto list = [](const char* states[5]) {
        std::string s = "\nListado de cuadros disponibles\n";
        for (int i = 0; i < 5; ++i) s += console_line(i + 1) + states[i];
        return s + "\n 6 - Volver atr\xE1s";
    };
    const char* M = " Mostrando\n";
    const char* O = " Oculto\n";
    const std::string wrong = " Opci\xF3n incorrecta.Vuelve a introducir el n\xBA.\n";
    std::string expected = menu;
    auto exchange = [&](const std::string& typed, const std::string& reply) {
        type(typed);
        expected += reply;
    };
    const char* all[5] = {M, M, M, M, M};
    exchange("2\n", list(all));
    const char* s1[5] = {O, M, M, M, M};
    exchange("1\n", list(s1));
    const char* s2[5] = {O, O, M, M, M};
    exchange("2\n", list(s2));
    const char* s3[5] = {O, O, O, M, M};
    exchange("3\n", list(s3));
    const char* s4[5] = {O, O, O, O, M};
    exchange("4\n", list(s4));
    const char* s5[5] = {O, O, O, O, O};
    exchange("5\n", list(s5));
    exchange("0\n", wrong + list(s5));
    exchange("7\n", wrong + list(s5));
    const char* back3[5] = {O, O, M, O, O};
    exchange("259\n", list(back3));  // 259 & 0xFF = 3
    exchange("6\n", menu);
    exchange("258\n", list(back3));  // 258 & 0xFF = 2: the list again
    exchange("6\n", menu);
    exchange("9\n", wrong + menu);
    exchange("1\n", "\nIntroduzca nueva fecha:\n  - Dia: ");
    exchange("31\n", "  - Mes: ");
    exchange("12\n", "  - A\xF1o (2 digitos): ");
    exchange("13\n", "Introduzca nueva hora\n  - Hora: ");
    exchange("23\n", "  - Minuto: ");
    exchange("59\n", "  - Segundo: ");
    exchange("50\n", menu);
    heard.clear();
    type("4\n");
    EXPECT_EQ(serial, expected);
    // Leaving brings the language menu and the welcome back; the flags rule the visitor lists.
    wait_until_quiet();
    EXPECT_EQ(text_at(20, 0, 10, 2), "MUSEO VIRO");
    expect_heard(units_of(welcome()));
    press(0x0);
    run_for(300 * emu::kTicksPerMs);
    EXPECT_EQ(text_at(20, 48, 33), std::string(33, ' ')) << "picture 1 hidden";
    EXPECT_EQ(text_at(20, 80, static_cast<int>(menu_line(3, true).size())), menu_line(3, true));
    EXPECT_EQ(text_at(20, 96, 33), std::string(33, ' ')) << "picture 4 hidden";
    press(0x0);  // a hidden picture's key only redraws the list
    run_for(500 * emu::kTicksPerMs);
    EXPECT_EQ(text_at(0, 0, 20, 2), "SELECCIONA UN CUADRO");
}

TEST_F(KioskTest, ClockShowsTheTimeAndFollowsTheConsole) {
    boot_to_language_menu();
    // Right after a clear the clock is missing until the next tick.
    press(0x4);
    for (int i = 0; i < 100 && text_at(20, 0, 16, 2) != "SELECT A PICTURE"; ++i) run_for(2 * emu::kTicksPerMs);
    EXPECT_EQ(text_at(252, 224, 8), "        ");
    run_for(1100 * emu::kTicksPerMs);
    std::string first = text_at(252, 224, 8);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[2], ':');
    EXPECT_EQ(first[5], ':');
    run_for(1000 * emu::kTicksPerMs);
    EXPECT_NE(text_at(252, 224, 8), first) << "it advances once a second";
}

TEST_F(KioskTest, TimeSetFromTheConsoleShowsWithinASecond) {
    boot_to_language_menu();
    press(0xC);
    type("1\n");
    type("5\n");
    type("6\n");
    type("13\n");
    type("9\n");
    type("5\n");
    type("7\n");
    run_for(1100 * emu::kTicksPerMs);
    std::string shown = text_at(252, 224, 8);
    EXPECT_TRUE(shown == "09:05:07" || shown == "09:05:08") << shown;
    EXPECT_EQ(board->rtc.date_time().substr(0, 10), "2013-06-05");
}

// A script that waits for the end of speech before its key reaches the menu: from power-on,
// where nothing has played yet, and from the first moment the codec has been silent for
// 300 ms, which inside the welcome is a full stop's pause (a recording of zeros).
TEST_F(KioskTest, UntilQuietThenAKeyReachesTheSpanishMenu) {
    for (bool from_a_pause : {false, true}) {
        SCOPED_TRACE(from_a_pause ? "from a silence of 300 ms" : "from power-on");
        start_from_flash();
        board->rtc.set_counters(*emu::parse_rtc_date_time("2026-12-22T10:04:58"));
        if (from_a_pause) {
            emu::Time last_sound = 0;
            bool sounded = false;
            const emu::Connection listening =
                board->codec.add_output_listener([&](emu::Time first, emu::AudioFrame frame, std::uint64_t count) {
                    if (frame == emu::AudioFrame{}) return;
                    sounded = true;
                    last_sound = first + (count - 1) * board->iis.frame_period();
                });
            while (!sounded || board->now() < last_sound + 300 * emu::kTicksPerMs) run_for(10 * emu::kTicksPerMs);
        }
        emu::ScriptRunner runner(*board, "t", emu::parse_script("until-quiet\npress 0\nwait 300ms\n", "t"));
        emu::add_audio_commands(runner);
        emu::add_keypad_commands(runner);
        ASSERT_EQ(runner.run(board->now() + 60 * emu::kTicksPerSecond), emu::ScriptRunner::Result::Finished)
            << runner.failure();
        EXPECT_EQ(text_at(0, 0, 20, 2), "SELECCIONA UN CUADRO");
    }
}

// A script's first look at the screen, from power-on: the reader is made before the boot
// program has unpacked the image, and reads the language menu the kiosk draws seconds later.
TEST_F(KioskTest, TheScreenIsReadFromPowerOnThroughTheBoot) {
    start_at_reset();
    emu::ScriptRunner runner(*board, "t", emu::parse_script("expect-screen \"MUSEO VIRO\" double within 6s\n", "t"));
    emu::add_display_commands(runner);
    EXPECT_EQ(runner.run(board->now() + 10 * emu::kTicksPerSecond), emu::ScriptRunner::Result::Finished)
        << runner.failure();
    EXPECT_LT(board->now(), 6 * emu::kTicksPerSecond);
}

}  // namespace

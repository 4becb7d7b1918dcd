// The serial console against what a terminal, a cable or a person can send: lines longer than
// the buffers, binary garbage, carriage returns, bytes while the kiosk speaks or shows a visitor
// menu, a flood at the full line rate. Nothing outside the line buffers is written, the
// dialogue stays in step, and the kiosk never hangs.
#include "harness/kiosk_fixture.hpp"
#include "memory_watch.hpp"

#include <algorithm>
#include <random>
#include <set>

using namespace boardtest;

namespace {

constexpr std::uint32_t kLineBytes = 256;  // 255 characters and the terminator

// The console's arithmetic on the characters a line keeps, up to its first zero byte.
std::uint32_t decimal_of(const std::string& kept) {
    std::string line = kept.substr(0, kept.find('\0'));
    std::size_t i = !line.empty() && line[0] == '-' ? 1 : 0;
    std::uint32_t acc = 0;
    for (; i < line.size(); ++i) acc = acc * 10 + static_cast<unsigned char>(line[i]) - 48u;
    return line.empty() || line[0] != '-' ? acc : 0u - acc;
}
std::uint32_t hex_of(const std::string& kept) {
    std::string line = kept.substr(0, kept.find('\0'));
    std::uint32_t acc = 0;
    for (unsigned char c : line)
        acc = acc * 16 + (c >= 'A' && c <= 'F' ? c - 55u : c >= 'a' && c <= 'f' ? c - 87u : c - 48u);
    return acc;
}

// Bytes of every value but the line feed, in an order that depends on `seed`.
std::string garbage(std::size_t bytes, unsigned seed, bool with_line_feeds = false) {
    std::mt19937 random(seed);
    std::string s;
    while (s.size() < bytes) {
        char c = static_cast<char>(random());
        if (c != '\n' || with_line_feeds) s.push_back(c);
    }
    return s;
}

const std::string kMenu =
    "  - Menu de administraci\xF3n: \n"
    "  - 1 - Actualizar la fecha y la hora: \n"
    "  - 2 - Cambiar estado de cuadros: \n"
    "  - 4 - Salir: \n";
const std::string kWrong = " Opci\xF3n incorrecta.Vuelve a introducir el n\xBA.\n";
const std::string kDate = "\nIntroduzca nueva fecha:\n  - Dia: ";

// What the main prompt answers to a line the console reads as `value`, when it is no option.
bool is_option(std::uint32_t value) {
    std::uint8_t opt = value & 0xFF;
    return opt == 1 || opt == 2 || opt == 4;
}

class SerialLineTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        call("sys_init");
        run_for(100 * emu::kTicksPerMs);
        take_serial();
    }

    // The frame of a reader that keeps its line on the stack: every call starts on the same
    // stack, so one line of markers shows where the line is kept, and the writes above it that
    // a short line makes (the registers the function saves) are the only ones above it that
    // belong there.
    struct Frame {
        std::uint32_t line = 0;
        std::set<std::uint32_t> saved;
    };
    Frame frame_of(const char* reader) {
        Frame f;
        MemoryWatch watch(*board);
        watch.forbid_writes(emu::BootStacks::kSvc - 0x800, emu::BootStacks::kSvc + 0x100);
        board->uart0.send_to_board(std::string(255, 'Q') + "\n");
        call(reader, {}, emu::kTicksPerSecond);
        const std::uint8_t* stack = board->cpu.host_pointer(emu::BootStacks::kSvc - 0x800, 0x800);
        const std::string marks = std::string(255, 'Q') + '\0';
        const std::uint8_t* at = std::search(stack, stack + 0x800, marks.begin(), marks.end());
        EXPECT_NE(at, stack + 0x800) << reader << " keeps its line elsewhere";
        f.line = emu::BootStacks::kSvc - 0x800 + static_cast<std::uint32_t>(at - stack);
        for (const MemoryWatch::Hit& h : watch.hits())
            if (h.address >= f.line + kLineBytes) f.saved.insert(h.address);
        return f;
    }
};

// Whatever a line holds and however long it is, a line read writes its buffer and nothing
// around it: not the rest of the frame that holds the buffer (its padding, the saved
// registers), not the caller's frame, not the image. The next line is read on its own.
TEST_F(SerialLineTest, ALineReadWritesOnlyItsBufferWhateverArrives) {
    const std::string printable(300, '7');
    struct Line {
        const char* what;
        std::string bytes;
    };
    const Line lines[] = {
        {"255 characters: a full buffer", printable.substr(0, 255)},
        {"256 characters: one too many", printable.substr(0, 256)},
        {"5000 characters", std::string(5000, 'x')},
        {"every byte value but the line feed, four times", garbage(1020, 1)},
        {"a carriage return before the line feed", "12\r"},
        {"a zero byte inside the line", std::string("2\0"
                                                    "99",
                                                    4)},
    };
    const std::uint32_t image_start = symbol("_code_start"), first_flag = symbol("padrino");
    for (const char* reader : {"uart0_getint", "uart0_gethex", "uart0_gets"}) {
        const bool gets = std::string(reader) == "uart0_gets";
        const Frame frame = gets ? Frame{} : frame_of(reader);
        for (const Line& l : lines) {
            SCOPED_TRACE(std::string(reader) + ": " + l.what);
            MemoryWatch watch(*board);
            watch.forbid_writes(image_start, first_flag);  // code, tables, texts
            std::uint32_t line = frame.line;
            if (gets) {
                line = scratch(kLineBytes + 128) + 64;  // the caller's buffer, watched on both sides
                watch.forbid_writes(line - 64, line);
                watch.forbid_writes(line + kLineBytes, line + kLineBytes + 64);
            } else {
                watch.forbid_writes(line + kLineBytes, emu::BootStacks::kSvc + 0x100);
            }
            board->uart0.send_to_board(l.bytes + "\n7\n");
            std::uint32_t value = call(reader, {line}, 2 * emu::kTicksPerSecond);
            const std::string kept = l.bytes.substr(0, 255);
            if (gets)
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(board->cpu.host_pointer(line, kLineBytes)),
                                      kept.size() + 1),
                          kept + '\0');
            else EXPECT_EQ(value, std::string(reader) == "uart0_getint" ? decimal_of(kept) : hex_of(kept));
            std::vector<MemoryWatch::Hit> stray;
            for (const MemoryWatch::Hit& h : watch.hits())
                if (!frame.saved.contains(h.address)) stray.push_back(h);
            EXPECT_TRUE(stray.empty()) << watch.describe(stray);
            watch.clear();
            const std::uint32_t next = call(reader, {line}, emu::kTicksPerSecond);
            if (!gets) EXPECT_EQ(next, 7u) << "the next line on its own";
            else EXPECT_EQ(peek8(line), '7') << "the next line on its own";
        }
    }
}

// The whole kiosk, with every byte of memory watched that serial input has no business
// writing: the image's code, tables and texts, the pictures and the bank, and everything that
// is no one's (between the image and the pictures, past the bank, above the main stack).
class SerialKioskTest : public KioskFixture {
protected:
    void guard_memory() {
        watch_ = std::make_unique<MemoryWatch>(*board);
        std::uint32_t flags = symbol("pikachu");
        for (const char* f : {"arbol", "harry", "mapa", "padrino"}) flags = std::min(flags, symbol(f));
        watch_->forbid_writes(emu::kSdram.base, flags);
        // The main stack's deepest 56 KB stay allowed.
        watch_->forbid_writes(symbol("_image_end"), emu::BootStacks::kSvc - 0xE000);
        watch_->forbid_writes(emu::BootStacks::kSvc, emu::BootStacks::kSys);
    }
    void expect_memory_untouched() {
        ASSERT_TRUE(watch_);
        EXPECT_TRUE(watch_->hits().empty()) << watch_->describe();
    }
    void TearDown() override {
        watch_.reset();
        KioskFixture::TearDown();
    }

    // Enters the administration console from the language menu.
    void enter_admin() {
        press(0xC);
        run_for(300 * emu::kTicksPerMs);
        ASSERT_EQ(text_at(80, 50, 10, 2), "MODO ADMIN");
        EXPECT_EQ(serial, kMenu);
        serial.clear();
    }
    // Types a line and expects exactly `reply` back.
    void exchange(const std::string& line, const std::string& reply) {
        type(line);
        EXPECT_EQ(serial, reply) << "after " << ::testing::PrintToString(line.substr(0, 40));
        serial.clear();
    }
    // The picture list with the flags as they are, or with picture `toggled` (1..5) toggled.
    std::string list(int toggled = 0) {
        const char* flags[5] = {"pikachu", "arbol", "harry", "mapa", "padrino"};
        std::string s = "\nListado de cuadros disponibles\n";
        for (int i = 0; i < 5; ++i) {
            const bool shown = peek8(symbol(flags[i])) != (i + 1 == toggled);
            s += console_line(i + 1) + (shown ? " Mostrando\n" : " Oculto\n");
        }
        return s + "\n 6 - Volver atr\xE1s";
    }
    // A session an administrator types after whatever came before: byte for byte, back to the
    // language menu and its welcome.
    void proper_session() {
        const bool harry = peek8(symbol("harry"));
        exchange("2\n", list());
        exchange("3\n", list(3));
        EXPECT_EQ(peek8(symbol("harry")), harry ? 0 : 1);
        exchange("6\n", kMenu);
        exchange("1\n", kDate);
        exchange("24\n", "  - Mes: ");
        exchange("12\n", "  - A\xF1o (2 digitos): ");
        exchange("26\n", "Introduzca nueva hora\n  - Hora: ");
        exchange("18\n", "  - Minuto: ");
        exchange("30\n", "  - Segundo: ");
        exchange("0\n", kMenu);
        EXPECT_EQ(board->rtc.date_time().substr(0, 16), "2026-12-24T18:30");
        heard.clear();
        exchange("4\n", "");
        wait_until_quiet();
        EXPECT_EQ(text_at(20, 0, 10, 2), "MUSEO VIRO");
        expect_heard(units_of(welcome()));
    }

    std::unique_ptr<MemoryWatch> watch_;
};

TEST_F(SerialKioskTest, LongLinesGarbageAndCarriageReturnsEachGetOneAnswer) {
    boot_to_language_menu();
    enter_admin();
    guard_memory();
    exchange(std::string(300, '9') + "\n", kWrong + kMenu);
    exchange(std::string(5000, 'x') + "\n", kWrong + kMenu);
    for (unsigned seed = 0, sent = 0; sent < 8; ++seed) {
        std::string line = garbage(40, seed);
        if (is_option(decimal_of(line))) continue;  // such a line is an option, which is no garbage to the console
        exchange(line + "\n", kWrong + kMenu);
        ++sent;
    }
    // A terminal that ends lines with CR LF: each line reads as a wrong option, one answer each.
    exchange("2\r\n", kWrong + kMenu);  // 2 x 10 + 13 - 48 = -15
    exchange("4\r\n", kWrong + kMenu);
    // A zero byte ends the number: this line is option 2.
    exchange(std::string("2\0zz", 4) + "\n", list());
    exchange("6\n", kMenu);
    proper_session();
    expect_memory_untouched();
}

// The kiosk reads the console only in the administration console. Bytes that come while it
// speaks or shows a visitor menu wait in the receive FIFO, 16 of them, and the rest are lost:
// the kiosk goes on, and the administrator's first line ends whatever waited.
TEST_F(SerialKioskTest, BytesWhileTheKioskSpeaksAreLeftWaitingAndHarmNothing) {
    boot_to_language_menu();
    guard_memory();
    heard.clear();
    press(0x9);  // a wrong key: its screen, then the welcome again
    run_for(1600 * emu::kTicksPerMs);
    std::string noise = garbage(2000, 7);
    board->uart0.send_to_board(noise);
    wait_until_quiet();
    expect_heard(units_of(welcome()));
    EXPECT_EQ(board->uart0.overruns(), noise.size() - 16);
    enter_admin();
    const std::string waiting = noise.substr(0, 16);
    ASSERT_FALSE(is_option(decimal_of(waiting))) << "choose another seed: what waits reads as an option";
    exchange("\n", kWrong + kMenu);
    proper_session();
    expect_memory_untouched();
}

TEST_F(SerialKioskTest, BytesInAVisitorMenuAreNeverReadAndTheMenuGoesOn) {
    boot_to_language_menu();
    guard_memory();
    press(0x0);  // Spanish
    run_for(300 * emu::kTicksPerMs);
    board->uart0.send_to_board(garbage(3000, 8, true) + "2\n4\n");
    heard.clear();
    press(0x8);  // picture 3, spoken while the bytes come
    run_for(500 * emu::kTicksPerMs);
    expect_screen_is_picture("harry.bmp");
    wait_until_quiet();
    expect_heard(units_of(text("harry_es")));
    EXPECT_EQ(serial, "") << "nothing answers on the console";
    press(0x5);  // any other key: the list again
    run_for(300 * emu::kTicksPerMs);
    EXPECT_EQ(text_at(0, 0, 20, 2), "SELECCIONA UN CUADRO");
    expect_memory_untouched();
}

// Bytes at the full line rate while the console answers: what arrives while an answer goes out
// is lost, cutting lines and joining their pieces. Bytes that are multiples of 8 keep every
// line's number a multiple of 8 however the lines are cut and joined, so no line of this flood
// is an option: the dialogue must stay at its main menu and answer each line it reads with one
// wrong-option answer, and then go on byte for byte.
TEST_F(SerialKioskTest, AFloodAtTheFullLineRateNeverHangsTheConsoleNorPutsItOutOfStep) {
    boot_to_language_menu();
    enter_admin();
    guard_memory();
    std::mt19937 random(9);
    std::string flood;
    while (flood.size() < 20000) flood.push_back(random() % 16 == 0 ? '\n' : static_cast<char>(random() % 32 * 8));
    board->uart0.send_to_board(flood);
    for (int i = 0; i < 100 && board->uart0.line_queue() > 0; ++i) run_for(100 * emu::kTicksPerMs);
    EXPECT_EQ(board->uart0.line_queue(), 0u);
    run_for(500 * emu::kTicksPerMs);
    EXPECT_GT(board->uart0.overruns(), 0u);
    const std::string answer = kWrong + kMenu;
    const std::size_t answers = serial.size() / answer.size();
    EXPECT_GT(answers, 10u) << "the console answered all along";
    std::string expected;
    for (std::size_t i = 0; i < answers; ++i) expected += answer;
    EXPECT_EQ(serial, expected) << "one wrong-option answer per line read, nothing else";
    serial.clear();
    exchange("\n", answer);  // ends the piece of a line that may be waiting
    proper_session();
    expect_memory_untouched();
}

}  // namespace

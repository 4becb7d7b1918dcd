// kiosk_bench: what the firmware costs on the emulated board, whether speech keeps the audio
// FIFO fed, how much slower memory the firmware could stand, and how fast the emulator runs.
// Every figure but the last block is counted in instructions and virtual time, so it is the
// same on any host.
#include "board/board.hpp"
#include "board/host_call.hpp"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace emu;

namespace {

std::string image_dir = KIOSK_IMAGE_DIR;

const char* const kNarrations[] = {"texto_presentacion", "pikachu_es", "pikachu_en", "arbol_es", "arbol_en",
                                   "harry_es", "harry_en", "mapa_es", "mapa_en", "padrino_es", "padrino_en"};

struct Kiosk {
    explicit Kiosk(unsigned cpi, bool idle_skip = true) {
        BoardOptions options;
        options.cpi = cpi;
        options.idle_skip = idle_skip;
        board = std::make_unique<Board>(options);
        board->diagnostics.sink = [](const std::string&) {};
        image = std::make_unique<ElfImage>(ElfImage::read(image_dir + "/kiosk.elf"));
        board->load(*image);
        for (const MemoryImage& m : read_manifest(image_dir + "/manifest.txt")) board->load(m);
        board->boot();
        board->rtc.set_counters(*parse_rtc_date_time("2026-12-22T10:00:00"));
    }
    std::uint32_t sym(const char* name) { return board->symbol(name); }
    // Instructions the call took (interrupts served meanwhile included).
    std::uint64_t call(const char* name, std::initializer_list<std::uint32_t> args = {}, std::uint32_t* result = nullptr) {
        std::uint64_t before = board->cpu.instructions();
        begin_host_call(*board, sym(name), args);
        auto r = finish_host_call(*board, 600 * kTicksPerSecond);
        if (!r) throw std::runtime_error(std::string(name) + " did not return");
        if (result) *result = *r;
        return board->cpu.instructions() - before;
    }
    // What main does before its menu loop, without the loop.
    void start_up() {
        for (const char* f : {"sys_init", "uart0_init", "keypad_init", "lcd_init", "uda1341ts_init"}) call(f);
        call("iis_init", {2});
        call("lcd_clear");
        call("lcd_on");
        call("rtc_open", {sym("isr_tick"), 127});
    }
    std::uint32_t scratch_string(const std::string& s) {
        std::uint32_t at = 0x0C1A0000;
        std::memcpy(board->cpu.host_pointer(at, static_cast<std::uint32_t>(s.size() + 1)), s.c_str(), s.size() + 1);
        return at;
    }
    std::string text(const char* name) {
        const char* p = reinterpret_cast<const char*>(board->cpu.host_pointer(sym(name), 2000));
        return std::string(p, strnlen(p, 2000));
    }
    std::unique_ptr<Board> board;
    std::unique_ptr<ElfImage> image;
};

void row(const char* what, std::uint64_t instructions, unsigned cpi, const char* note = "") {
    std::printf("  %-44s %12llu %12llu  %s\n", what, static_cast<unsigned long long>(instructions),
                static_cast<unsigned long long>(instructions * cpi), note);
}

void firmware_costs() {
    const unsigned cpi = 4;
    Kiosk k(cpi);
    k.start_up();
    std::printf("Firmware costs at %u cycles per instruction, 64 MHz     instructions       cycles\n", cpi);
    row("lcd_clear", k.call("lcd_clear"), cpi, "(a 38400-byte clear)");
    row("lcd_putWallpaper (a picture, offset 118)", k.call("lcd_putWallpaper", {0x0C170000}), cpi);
    row("lcd_puts, 20 characters", k.call("lcd_puts", {20, 48, 15, k.scratch_string("IDIOMA - LANGUAJE 12")}), cpi);
    row("lcd_puts_x2, \"SELECCIONA UN CUADRO\"", k.call("lcd_puts_x2", {0, 0, 15, k.scratch_string("SELECCIONA UN CUADRO")}), cpi);
    k.call("iis_textToSpeech", {k.sym("texto_presentacion")});  // seven seconds of ticks
    const auto& tick = k.board->irq_records()[20];
    row("isr_tick, entry to return (the longest)", tick.max_instructions, cpi, "(goal: 4096 cycles)");

    std::uint64_t chars = 0, front = 0;
    std::uint32_t in = 0x0C1A0000, simplified = 0x0C1A1000, phonetic = 0x0C1A2000, id = 0x0C1A3000;
    for (const char* name : kNarrations) {
        std::string t = k.text(name);
        std::memcpy(k.board->cpu.host_pointer(in, static_cast<std::uint32_t>(t.size() + 1)), t.c_str(), t.size() + 1);
        chars += t.size();
        front += k.call("faseMonolitera", {in, simplified, 2000});
        front += k.call("faseBilitera", {simplified, phonetic, 2000});
        for (std::uint32_t tp = phonetic; tp;) front += k.call("getSyllableId", {tp, id}, &tp);
    }
    char note[64];
    std::snprintf(note, sizeof note, "(%llu characters, host calls included)", static_cast<unsigned long long>(chars));
    row("speech front end, per input character", front / chars, cpi, note);
}

struct Playback {
    std::uint64_t frames = 0, gaps = 0, underrun = 0;
};

Playback speak(Kiosk& k, const char* name) {
    k.board->iis.sync();
    std::uint64_t f = k.board->iis.frames(), g = k.board->iis.gaps(), u = k.board->iis.underrun_frames();
    k.call("iis_textToSpeech", {k.sym(name)});
    k.board->run_for(10 * kTicksPerMs);
    k.board->iis.sync();
    return {k.board->iis.frames() - f, k.board->iis.gaps() - g, k.board->iis.underrun_frames() - u};
}

Playback narrations(unsigned cpi, bool print) {
    Kiosk k(cpi);
    k.start_up();
    Playback all;
    if (print) std::printf("\nNarrations with the clock ticking, %u cycles per instruction      frames   gaps   underrun frames\n", cpi);
    for (const char* name : kNarrations) {
        Playback p = speak(k, name);
        if (print)
            std::printf("  %-58s %8llu %6llu %8llu\n", name, static_cast<unsigned long long>(p.frames),
                        static_cast<unsigned long long>(p.gaps), static_cast<unsigned long long>(p.underrun));
        all.frames += p.frames;
        all.gaps += p.gaps;
        all.underrun += p.underrun;
    }
    if (print)
        std::printf("  %-58s %8llu %6llu %8llu\n", "all", static_cast<unsigned long long>(all.frames),
                    static_cast<unsigned long long>(all.gaps), static_cast<unsigned long long>(all.underrun));
    return all;
}

void headroom() {
    unsigned best = 0;
    for (unsigned cpi = 4; cpi <= 40; ++cpi) {
        Playback p = narrations(cpi, false);
        std::printf("  %2u cycles per instruction: %llu gaps\n", cpi, static_cast<unsigned long long>(p.gaps));
        if (p.gaps) break;
        best = cpi;
    }
    std::printf("Highest cycles per instruction with no gap in any narration: %u (default model 4)\n", best);
}

void emulator_speed(bool idle_skip) {
    Kiosk k(4, idle_skip);
    auto start = std::chrono::steady_clock::now();
    // The kiosk scenario: boot, the welcome, Spanish, the first picture and its narration.
    k.board->run_for(9 * kTicksPerSecond);
    k.board->keypad.press(0);
    k.board->run_for(150 * kTicksPerMs);
    k.board->keypad.release(0);
    k.board->run_for(500 * kTicksPerMs);
    k.board->keypad.press(0);
    k.board->run_for(150 * kTicksPerMs);
    k.board->keypad.release(0);
    k.board->run_for(18 * kTicksPerSecond);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double virt = to_seconds(k.board->now());
    double executed = static_cast<double>(k.board->cpu.instructions() - k.board->cpu.skipped_instructions());
    std::printf("  %-28s %6.1f virtual s in %5.2f wall s: %6.1fx the board; %6.1f M instructions/s executed, "
                "%6.1f M/s accounted\n",
                idle_skip ? "idle polling skipped:" : "every instruction run:", virt, wall, virt / wall,
                executed / wall / 1e6, static_cast<double>(k.board->cpu.instructions()) / wall / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") quick = true;
        else if (a == "--image" && i + 1 < argc) image_dir = argv[++i];
        else {
            std::fprintf(stderr, "usage: kiosk_bench [--quick] [--image DIR]\n");
            return 2;
        }
    }
    try {
        firmware_costs();
        narrations(4, true);
        narrations(8, true);
        if (!quick) {
            std::printf("\nHeadroom on slower memory\n");
            headroom();
        }
        std::printf("\nThe emulator, headless kiosk scenario (boot, welcome, a narration)\n");
        emulator_speed(true);
        emulator_speed(false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiosk_bench: %s\n", e.what());
        return 1;
    }
}

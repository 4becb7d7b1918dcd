// kiosk_bench: what the firmware costs on the emulated board, whether speech keeps the audio
// FIFO fed, how much slower memory the firmware could stand, and how fast the emulator runs.
// Every figure but the last block is counted in instructions and virtual time, so it is the
// same on any host.
#include "board/board.hpp"
#include "board/host_call.hpp"
#include "front/coverage.hpp"
#include "front/debug_lines.hpp"
#include "front/elf_file.hpp"
#include "front/flash_file.hpp"
#include "front/memory_images.hpp"
#include "front/input_recorder.hpp"
#include "front/profile.hpp"
#include "front/rtc_battery.hpp"
#include "front/snapshot_file.hpp"
#include "front/trace.hpp"
#include "front/unit_recorder.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

using namespace emu;

namespace {

std::string image_dir = KIOSK_IMAGE_DIR;

const char* const kNarrations[] = {"texto_presentacion", "pikachu_es", "pikachu_en", "arbol_es", "arbol_en",
                                   "harry_es", "harry_en", "mapa_es", "mapa_en", "padrino_es", "padrino_en"};

// The clock is a few seconds before midnight: the ticks then draw two-digit and zero fields
// and take a reading at second 0, which rtc_gettime repeats (its longest path).
constexpr const char* kClockStart = "2026-12-22T23:59:57";

// The audio FIFO holds 4 frames: 256 us, 16384 cycles at 64 MHz.
constexpr std::uint64_t kFifoCycles = 16384;
constexpr std::uint64_t kTickGoalCycles = kFifoCycles / 4;

// The fewest ARM7TDMI instructions for the job: a clear is 38400 / 32 STMs of eight
// registers; a picture whose pixel data start on a half-word (offset 118) is, per 8 words, an
// LDM, an STM and two data operations a word to realign and complement it.
constexpr std::uint64_t kClearFloor = 38400 / 32;
constexpr std::uint64_t kWallpaperFloor = 38400 / 32 * (1 + 1 + 2 * 8);

struct Kiosk {
    explicit Kiosk(unsigned cpi, bool idle_skip = true) {
        BoardOptions options;
        options.cpi = cpi;
        options.idle_skip = idle_skip;
        board = std::make_unique<Board>(options);
        board->diagnostics.sink = [](const std::string&) {};
        image = std::make_unique<ElfImage>(read_elf(image_dir + "/kiosk.elf"));
        board->load(*image);
        for (const MemoryImage& m : read_manifest(image_dir + "/manifest.txt")) load_memory_image(*board, m);
        board->boot();
        board->rtc.set_counters(*parse_rtc_date_time(kClockStart));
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
        std::uint32_t at = kFreeBetweenImages.base;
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

std::string times_floor(std::uint64_t instructions, std::uint64_t floor) {
    char note[64];
    std::snprintf(note, sizeof note, "(%.2f x the fewest, %llu)", static_cast<double>(instructions) / floor,
                  static_cast<unsigned long long>(floor));
    return note;
}

void row(const char* what, std::uint64_t instructions, unsigned cpi, const std::string& note = "") {
    std::printf("  %-44s %12llu %12llu  %s\n", what, static_cast<unsigned long long>(instructions),
                static_cast<unsigned long long>(instructions * cpi), note.c_str());
}

void firmware_costs() {
    const unsigned cpi = 4;
    Kiosk k(cpi);
    k.start_up();
    std::printf("Firmware costs at %u cycles per instruction, 64 MHz     instructions       cycles\n", cpi);
    std::uint64_t clear = k.call("lcd_clear");
    row("lcd_clear", clear, cpi, times_floor(clear, kClearFloor));
    std::uint64_t wallpaper = k.call("lcd_putWallpaper", {kPictureSlots.slot(2)});
    row("lcd_putWallpaper (a picture, offset 118)", wallpaper, cpi, times_floor(wallpaper, kWallpaperFloor));
    row("lcd_puts, 20 characters", k.call("lcd_puts", {20, 48, 15, k.scratch_string("IDIOMA - LANGUAJE 12")}), cpi);
    row("lcd_puts_x2, \"SELECCIONA UN CUADRO\"", k.call("lcd_puts_x2", {0, 0, 15, k.scratch_string("SELECCIONA UN CUADRO")}), cpi);
    k.call("iis_textToSpeech", {k.sym("texto_presentacion")});  // seven seconds of ticks
    const auto& tick = k.board->irq_records()[20];
    char note[96];
    std::snprintf(note, sizeof note, "(longest of %llu ticks over midnight; goal %llu cycles)",
                  static_cast<unsigned long long>(tick.count), static_cast<unsigned long long>(kTickGoalCycles));
    row("isr_tick, entry to return", tick.max_instructions, cpi, note);

    std::uint64_t chars = 0, front = 0;
    const std::uint32_t in = kFreeBetweenImages.base, simplified = in + 0x1000, phonetic = in + 0x2000, id = in + 0x3000;
    for (const char* name : kNarrations) {
        std::string t = k.text(name);
        std::memcpy(k.board->cpu.host_pointer(in, static_cast<std::uint32_t>(t.size() + 1)), t.c_str(), t.size() + 1);
        chars += t.size();
        front += k.call("faseMonolitera", {in, simplified, 2000});
        front += k.call("faseBilitera", {simplified, phonetic, 2000});
        for (std::uint32_t tp = phonetic; tp;) front += k.call("getSyllableId", {tp, id}, &tp);
    }
    std::snprintf(note, sizeof note, "(%llu characters, host calls included)", static_cast<unsigned long long>(chars));
    row("speech front end, per input character", front / chars, cpi, note);
}

struct Playback {
    std::uint64_t frames = 0, gaps = 0, underrun = 0;
};

// A text spoken, a moment for the FIFO to run out, and the interface paused: the firmware's
// polling mode leaves it transmitting for ever, and the dry FIFO before the next text would be
// a gap in the interface's eyes, not the end of this one.
Playback speak(Kiosk& k, const char* name) {
    k.board->iis.sync();
    std::uint64_t f = k.board->iis.frames(), g = k.board->iis.gaps(), u = k.board->iis.underrun_frames();
    k.call("iis_continue");
    k.call("iis_textToSpeech", {k.sym(name)});
    k.board->run_for(100 * kTicksPerMs);
    k.call("iis_pause");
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
    constexpr unsigned kHighest = 64;
    unsigned best = 0;
    for (unsigned cpi = 4; cpi <= kHighest; ++cpi) {
        Playback p = narrations(cpi, false);
        std::printf("  %2u cycles per instruction: %llu gaps\n", cpi, static_cast<unsigned long long>(p.gaps));
        if (p.gaps) break;
        best = cpi;
    }
    std::printf("Highest cycles per instruction with no gap in any narration: %u%s (default model 4)\n", best,
                best == kHighest ? " or more" : "");
}

// The kiosk scenario: boot, the welcome, Spanish, the first picture and its narration.
struct ScenarioRun {
    double virtual_seconds = 0, wall_seconds = 0, cpu_seconds = 0;
    std::uint64_t instructions = 0, executed = 0;
    std::string serial;
    std::vector<std::uint8_t> frame_buffer;
    std::uint64_t audio_frames = 0, audio_checksum = 0;
    std::size_t units = 0;
    std::string trace_size;
};

std::string bench_file(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// What looks at the run besides, as the options of the same names do: nothing, the units played
// (--units-out), a trace of everything or of the interrupt controller alone (written to
// /dev/null: its formatting, not the disk), the profile, the coverage, the inputs (--record).
enum class Look { Nothing, Units, Trace, TraceIntc, Profile, Coverage, Inputs };
constexpr const char* kLookNames[] = {"nothing", "--units-out", "--trace", "--trace --trace-devices intc", "--profile",
                                      "--coverage", "--record"};

ScenarioRun kiosk_scenario(bool idle_skip, Look look = Look::Nothing) {
    Kiosk k(4, idle_skip);
    ScenarioRun r;
    UnitRecorder recorder;
    if (look == Look::Units) recorder.attach(*k.board);
    static const DebugLines lines = DebugLines::read(image_dir + "/kiosk.elf");
    std::unique_ptr<Trace> trace;
    std::unique_ptr<Profile> profile;
    std::unique_ptr<CoverageRecorder> coverage;
    RunObserver* observer = nullptr;
    if (look == Look::Trace || look == Look::TraceIntc) {
        trace = std::make_unique<Trace>("/dev/null", look == Look::Trace ? std::vector<std::string>{} : std::vector<std::string>{"intc"});
        trace->attach(*k.board);
        observer = trace.get();
    } else if (look == Look::Profile) {
        profile = std::make_unique<Profile>(*k.image, lines, "kiosk.elf");
        profile->attach(*k.board);
        observer = profile.get();
    } else if (look == Look::Coverage) {
        coverage = std::make_unique<CoverageRecorder>(lines);
        coverage->attach(*k.board);
        observer = coverage.get();
    }
    k.board->observe(observer);
    std::optional<InputRecorder> inputs;
    if (look == Look::Inputs) {
        inputs.emplace(bench_file("kiosk_bench.rec"), "kiosk_bench");
        inputs->attach(*k.board, true);
    }
    k.board->uart0.transmitted.connect([&](std::uint8_t byte) { r.serial.push_back(static_cast<char>(byte)); });
    k.board->codec.add_output_listener([&](Time first, AudioFrame f, std::uint64_t count) {
        r.audio_frames += count;
        r.audio_checksum = r.audio_checksum * 31 + first / 1000 + count * 7 + static_cast<std::uint16_t>(f.left) +
                           (static_cast<std::uint64_t>(static_cast<std::uint16_t>(f.right)) << 16);
    });
    auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    auto press = [&](unsigned key) {
        k.board->keypad.press(key);
        k.board->run_for(150 * kTicksPerMs);
        k.board->keypad.release(key);
    };
    k.board->run_for(9 * kTicksPerSecond);
    press(0);
    k.board->run_for(500 * kTicksPerMs);
    press(0);
    k.board->run_for(18 * kTicksPerSecond);
    r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    r.virtual_seconds = to_seconds(k.board->now());
    r.instructions = k.board->cpu.instructions();
    r.executed = r.instructions - k.board->cpu.skipped_instructions();
    r.units = recorder.units().size();
    if (trace) r.trace_size = trace->size();
    const std::uint8_t* fb = k.board->cpu.host_pointer(k.sym("lcd_buffer"), 38400);
    r.frame_buffer.assign(fb, fb + 38400);
    return r;
}

void emulator_speed() {
    ScenarioRun fast = kiosk_scenario(true), full = kiosk_scenario(false), units = kiosk_scenario(true, Look::Units);
    for (const ScenarioRun* r : {&fast, &full, &units})
        std::printf("  %-28s %6.1f virtual s in %5.2f wall s: %6.1fx the board; %6.1f M instructions/s executed, "
                    "%6.1f M/s emulated\n",
                    r == &fast ? "idle polling skipped:" : r == &full ? "every instruction run:" : "skipped, units recorded:",
                    r->virtual_seconds, r->wall_seconds,
                    r->virtual_seconds / r->wall_seconds, static_cast<double>(r->executed) / r->wall_seconds / 1e6,
                    static_cast<double>(r->instructions) / r->wall_seconds / 1e6);
    bool same = fast.instructions == full.instructions && fast.serial == full.serial &&
                fast.frame_buffer == full.frame_buffer && fast.audio_frames == full.audio_frames &&
                fast.audio_checksum == full.audio_checksum;
    std::printf("  the two runs: %s (instructions, serial output, frame buffer, %llu audio frames)\n",
                same ? "identical" : "DIFFERENT", static_cast<unsigned long long>(fast.audio_frames));
    // Processor time, the least of a few runs each: the host's other work only ever adds to it.
    double without = fast.cpu_seconds;
    for (int i = 0; i < 2; ++i) without = std::min(without, kiosk_scenario(true).cpu_seconds);
    std::printf("  what looking costs, in processor time (least of 3 runs each):\n");
    for (Look look : {Look::Units, Look::Trace, Look::TraceIntc, Look::Profile, Look::Coverage, Look::Inputs}) {
        ScenarioRun first = look == Look::Units ? units : kiosk_scenario(true, look);
        double with = first.cpu_seconds;
        for (int i = 0; i < 2; ++i) with = std::min(with, kiosk_scenario(true, look).cpu_seconds);
        std::printf("    %-30s %+7.1f %% (%5.2f s), %s run", kLookNames[static_cast<int>(look)], 100 * (with / without - 1), with,
                    first.instructions == fast.instructions && first.audio_checksum == fast.audio_checksum ? "the same" : "a DIFFERENT");
        if (look == Look::Units) std::printf(", %zu units", first.units);
        if (!first.trace_size.empty()) std::printf(", %s of trace", first.trace_size.c_str());
        if (look == Look::Inputs) std::printf(" (goal at most 10 %%)");
        std::printf("\n");
    }
    std::filesystem::remove(bench_file("kiosk_bench.rec"));
}

// A snapshot of the whole board, three seconds into the welcome: the write to a file (in the
// host's page cache; the least and the median of several) and the load into a fresh board.
void snapshots() {
    Kiosk k(4);
    k.board->run_for(3 * kTicksPerSecond);
    const ImageIdentity image{1, "kiosk.elf"};
    const std::string file = bench_file("kiosk_bench.state");
    auto ms_since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    };
    std::vector<double> writes, loads;
    for (int i = 0; i < 9; ++i) {
        auto t = std::chrono::steady_clock::now();
        save_snapshot(*k.board, image, file);
        writes.push_back(ms_since(t));
        Kiosk fresh(4);
        t = std::chrono::steady_clock::now();
        load_snapshot(*fresh.board, image, file);
        loads.push_back(ms_since(t));
    }
    std::sort(writes.begin(), writes.end());
    std::sort(loads.begin(), loads.end());
    std::printf("  %.1f MB written in %.1f ms (median %.1f ms; goal under 50 ms), loaded in %.1f ms (median %.1f ms)\n",
                static_cast<double>(std::filesystem::file_size(file)) / 1e6, writes.front(), writes[writes.size() / 2],
                loads.front(), loads[loads.size() / 2]);
    std::filesystem::remove(file);
}

}  // namespace

// The boot program from reset to main with flash.bin: the virtual time and instructions it
// takes, and when each of its lines has left UART0 (the pieces are unpacked between the lines
// that name them, and all checked before the last).
void boot_from_flash() {
    Board board(BoardOptions{.start = Start::Reset});
    board.diagnostics.sink = [](const std::string&) {};
    const ElfImage image = read_elf(image_dir + "/kiosk.elf");
    board.load_flash(read_flash_image(image_dir + "/flash.bin"));
    board.use_symbols(image);
    board.boot();
    std::string line;
    std::vector<std::pair<Time, std::string>> lines;
    board.uart0.transmitted.connect([&](std::uint8_t byte) {
        if (byte != '\n') line.push_back(static_cast<char>(byte));
        else if (!line.empty()) lines.emplace_back(board.now(), std::exchange(line, {}));
    });
    board.cpu.add_breakpoint(board.symbol("main"));
    const auto wall = std::chrono::steady_clock::now();
    const Board::Outcome outcome = board.run_for(10 * kTicksPerSecond);
    const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    if (outcome != Board::Outcome::Breakpoint) throw std::runtime_error("the boot program did not reach main within 10 s");
    std::printf("\nThe boot from reset with flash.bin, %u cycles per instruction\n", board.cpu.cpi());
    for (const auto& [at, text] : lines) std::printf("  %7.3f s  %s\n", to_seconds(at), text.c_str());
    std::printf("  reset to main: %.3f virtual s, %.1f M instructions (%.2f s of wall time here)\n", to_seconds(board.now()),
                static_cast<double>(board.cpu.instructions()) / 1e6, wall_s);
}

int main(int argc, char** argv) {
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") quick = true;
        else if (a == "--image" && i + 1 < argc) image_dir = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: kiosk_bench [--quick] [--image DIR]\n"
                         "  --quick      leave out the headroom search (one run of every narration per setting)\n"
                         "  --image DIR  the folder with kiosk.elf and manifest.txt (default %s)\n",
                         KIOSK_IMAGE_DIR);
            return 2;
        }
    }
    try {
        firmware_costs();
        boot_from_flash();
        narrations(4, true);
        narrations(8, true);
        if (!quick) {
            std::printf("\nHeadroom on slower memory\n");
            headroom();
        }
        std::printf("\nThe emulator, headless kiosk scenario (boot, welcome, a narration)\n");
        emulator_speed();
        std::printf("\nSnapshots of the board (save-state, --load-state)\n");
        snapshots();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiosk_bench: %s\n", e.what());
        return 1;
    }
}

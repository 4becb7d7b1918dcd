// kiosk_bench: what the firmware costs on the emulated board, whether speech keeps the audio
// FIFO fed, how much slower memory the firmware could stand, and how fast the emulator runs.
// Every figure but the last block is counted in instructions and virtual time, so it is the
// same on any host.
#include "bare_engine.hpp"
#include "board/board.hpp"
#include "board/host_call.hpp"
#include "cpu_workload.hpp"
#include "front/app/memory_images.hpp"
#include "front/files/debug_lines.hpp"
#include "front/files/elf_file.hpp"
#include "front/files/flash_file.hpp"
#include "front/files/snapshot_file.hpp"
#include "front/host/rtc_battery.hpp"
#include "front/instruments/coverage.hpp"
#include "front/instruments/input_recorder.hpp"
#include "front/instruments/profile.hpp"
#include "front/instruments/trace.hpp"
#include "front/instruments/unit_recorder.hpp"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace emu;

namespace {

std::string image_dir = KIOSK_IMAGE_DIR;

const char* const kNarrations[] = {"texto_presentacion", "pikachu_es", "pikachu_en", "arbol_es", "arbol_en",
                                   "harry_es",           "harry_en",   "mapa_es",    "mapa_en",  "padrino_es",
                                   "padrino_en"};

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
    // A direct start, or with `from_flash` the default start: the boot program from reset.
    explicit Kiosk(unsigned cpi, bool idle_skip = true, bool from_flash = false) {
        BoardOptions options;
        options.cpi = cpi;
        options.idle_skip = idle_skip;
        if (from_flash) options.start = Start::Reset;
        board = std::make_unique<Board>(options);
        board->diagnostics.sink = [](const std::string&) {};
        image = std::make_unique<ElfImage>(read_elf(image_dir + "/kiosk.elf"));
        if (from_flash) {
            board->load_flash(read_flash_image(image_dir + "/flash.bin"));
            board->use_symbols(*image);
        } else {
            board->load(*image);
            for (const MemoryImage& m : read_manifest(image_dir + "/manifest.txt")) load_memory_image(*board, m);
        }
        board->boot();
        board->rtc.set_counters(*parse_rtc_date_time(kClockStart));
    }
    std::uint32_t sym(const char* name) { return board->symbol(name); }
    // Instructions the call took (interrupts served meanwhile included).
    std::uint64_t call(const char* name, std::initializer_list<std::uint32_t> args = {},
                       std::uint32_t* result = nullptr) {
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
    row("lcd_puts_x2, \"SELECCIONA UN CUADRO\"",
        k.call("lcd_puts_x2", {0, 0, 15, k.scratch_string("SELECCIONA UN CUADRO")}), cpi);
    k.call("iis_textToSpeech", {k.sym("texto_presentacion")});  // seven seconds of ticks
    const auto& tick = k.board->irq_timing.records()[source::kTick];
    char note[96];
    std::snprintf(note, sizeof note, "(longest of %llu ticks over midnight; goal %llu cycles)",
                  static_cast<unsigned long long>(tick.count), static_cast<unsigned long long>(kTickGoalCycles));
    row("isr_tick, entry to return", tick.max_instructions, cpi, note);

    std::uint64_t chars = 0, front = 0;
    const std::uint32_t in = kFreeBetweenImages.base, simplified = in + 0x1000, phonetic = in + 0x2000,
                        id = in + 0x3000;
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
    if (print)
        std::printf(
            "\nNarrations with the clock ticking, %u cycles per instruction      frames   gaps   underrun frames\n",
            cpi);
    for (const char* name : kNarrations) {
        Playback p = speak(k, name);
        if (print)
            std::printf("  %-58s %8llu %6llu %8llu\n", name, static_cast<unsigned long long>(p.frames),
                        static_cast<unsigned long long>(p.gaps), static_cast<unsigned long long>(p.underrun));
        all.frames += p.frames;
        all.gaps += p.gaps;
        all.underrun += p.underrun;
    }
    if (print) {
        std::printf("  %-58s %8llu %6llu %8llu\n", "all", static_cast<unsigned long long>(all.frames),
                    static_cast<unsigned long long>(all.gaps), static_cast<unsigned long long>(all.underrun));
        const InterruptTiming::Record& tick = k.board->irq_timing.records()[source::kTick];
        std::printf("  isr_tick over all %llu ticks of the set: longest %llu instructions, %llu cycles (goal %llu)\n",
                    static_cast<unsigned long long>(tick.count), static_cast<unsigned long long>(tick.max_instructions),
                    static_cast<unsigned long long>(tick.max_instructions * cpi),
                    static_cast<unsigned long long>(kTickGoalCycles));
    }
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

// The kiosk scenario from the default start, phase by phase: reset to main (the boot program
// checks and unpacks the flash image), main to the welcome's first sound, the welcome, an
// administration session on the console (list, toggle, a wrong option, the clock set), the
// welcome again, the Spanish menu and the first picture, its narration, the next picture, its
// narration. Each phase's virtual and wall time are kept under its name.
struct Phase {
    std::string name;
    double virtual_seconds = 0, wall_seconds = 0;
};

struct ScenarioRun {
    double virtual_seconds = 0, wall_seconds = 0, cpu_seconds = 0;
    std::uint64_t instructions = 0, executed = 0;
    std::string serial;
    std::vector<std::uint8_t> frame_buffer;
    std::uint64_t audio_frames = 0, audio_checksum = 0;
    std::size_t units = 0;
    std::string trace_size;
    std::vector<Phase> phases;
};

std::string bench_file(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// What looks at the run besides, as the options of the same names do: nothing, the units played
// (--units-out), a trace of everything or of the interrupt controller alone (written to
// /dev/null: its formatting, not the disk), the profile, the coverage, the inputs (--record).
enum class Look { Nothing, Units, Trace, TraceIntc, Profile, Coverage, Inputs };
constexpr const char* kLookNames[] = {"nothing",   "--units-out", "--trace", "--trace --trace-devices intc",
                                      "--profile", "--coverage",  "--record"};

ScenarioRun kiosk_scenario(bool idle_skip, Look look = Look::Nothing) {
    Kiosk k(4, idle_skip, true);
    Board& board = *k.board;
    ScenarioRun r;
    UnitRecorder recorder;
    if (look == Look::Units) recorder.attach(board);
    static const DebugLines lines = DebugLines::read(image_dir + "/kiosk.elf");
    std::unique_ptr<Trace> trace;
    std::unique_ptr<Profile> profile;
    std::unique_ptr<CoverageRecorder> coverage;
    RunObserver* observer = nullptr;
    if (look == Look::Trace || look == Look::TraceIntc) {
        trace = std::make_unique<Trace>(
            "/dev/null", look == Look::Trace ? std::vector<std::string>{} : std::vector<std::string>{"intc"});
        trace->attach(board);
        observer = trace.get();
    } else if (look == Look::Profile) {
        profile = std::make_unique<Profile>(*k.image, lines, "kiosk.elf");
        profile->attach(board);
        observer = profile.get();
    } else if (look == Look::Coverage) {
        coverage = std::make_unique<CoverageRecorder>(lines);
        coverage->attach(board);
        observer = coverage.get();
    }
    board.observe(observer);
    std::optional<InputRecorder> inputs;
    if (look == Look::Inputs) {
        inputs.emplace(bench_file("kiosk_bench.rec"), "kiosk_bench");
        inputs->attach(board, true);
    }
    board.uart0.transmitted.connect([&](std::uint8_t byte) { r.serial.push_back(static_cast<char>(byte)); });
    const Connection codec_listener =
        board.codec.add_output_listener([&](Time first, AudioFrame f, std::uint64_t count) {
            r.audio_frames += count;
            r.audio_checksum = r.audio_checksum * 31 + first / 1000 + count * 7 + static_cast<std::uint16_t>(f.left) +
                               (static_cast<std::uint64_t>(static_cast<std::uint16_t>(f.right)) << 16);
        });
    const auto frames = [&] {
        board.iis.sync();
        return board.iis.frames();
    };
    constexpr Time kStep = 10 * kTicksPerMs, kLongest = 120 * kTicksPerSecond;
    const auto until_sound = [&] {
        const std::uint64_t f = frames();
        for (Time end = board.now() + kLongest; frames() == f && board.now() < end;) board.run_for(kStep);
    };
    // Done speaking: nothing new played for 300 ms (a full stop's pause is still fed).
    const auto until_quiet = [&] {
        std::uint64_t f = frames();
        Time changed = board.now();
        for (Time end = board.now() + kLongest; board.now() < end;) {
            board.run_for(kStep);
            if (frames() != f) f = frames(), changed = board.now();
            else if (board.now() - changed >= 300 * kTicksPerMs) break;
        }
    };
    const auto press = [&](unsigned key) {
        board.keypad.press(key);
        board.run_for(150 * kTicksPerMs);
        board.keypad.release(key);
        board.run_for(300 * kTicksPerMs);
    };
    const auto phase = [&](const char* name, const std::function<void()>& body) {
        const Time v = board.now();
        const auto w = std::chrono::steady_clock::now();
        body();
        auto it = std::find_if(r.phases.begin(), r.phases.end(), [&](const Phase& p) { return p.name == name; });
        if (it == r.phases.end()) it = r.phases.insert(r.phases.end(), Phase{name});
        it->virtual_seconds += to_seconds(board.now() - v);
        it->wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - w).count();
    };
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    phase("reset to main (the boot program)", [&] {
        board.cpu.add_breakpoint(board.symbol("main"));
        if (board.run_for(10 * kTicksPerSecond) != Board::Outcome::Breakpoint)
            throw std::runtime_error("the boot program did not reach main within 10 s");
        board.cpu.remove_breakpoint(board.symbol("main"));
    });
    phase("main to the welcome's first sound", until_sound);
    phase("welcome", until_quiet);
    phase("administration console", [&] {
        press(0xC);
        for (const char* line :
             {"2\n", "3\n", "7\n", "3\n", "6\n", "9\n", "1\n", "31\n", "12\n", "13\n", "23\n", "59\n", "50\n", "4\n"}) {
            board.uart0.send_to_board(line);
            board.run_for(400 * kTicksPerMs);
        }
    });
    phase("welcome", until_quiet);
    phase("picture switches (a menu, a picture drawn)", [&] {
        press(0);  // Spanish
        press(0);  // the first picture
    });
    phase("a narration", until_quiet);
    phase("picture switches (a menu, a picture drawn)", [&] { press(4); });  // the second picture
    phase("a narration", until_quiet);
    r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu_seconds = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    r.virtual_seconds = to_seconds(board.now());
    r.instructions = board.cpu.instructions();
    r.executed = r.instructions - board.cpu.skipped_instructions();
    r.units = recorder.units().size();
    if (trace) r.trace_size = trace->size();
    const std::uint8_t* fb = board.cpu.host_pointer(k.sym("lcd_buffer"), 38400);
    r.frame_buffer.assign(fb, fb + 38400);
    return r;
}

// The scenario with nothing looking, three times: the quickest run, and the least processor time.
std::pair<ScenarioRun, double> quickest_scenario() {
    ScenarioRun fast = kiosk_scenario(true);
    double least = fast.cpu_seconds;
    for (int i = 0; i < 2; ++i) {
        ScenarioRun again = kiosk_scenario(true);
        least = std::min(least, again.cpu_seconds);
        if (again.wall_seconds < fast.wall_seconds) fast = std::move(again);
    }
    return {std::move(fast), least};
}

// What each way of looking inside the run costs in processor time (the least of three runs
// each: the host's other work only ever adds to it) against `without`, and whether the run
// stayed `fast`'s.
void looking_costs(const ScenarioRun& fast, double without) {
    std::printf("  what looking costs, in processor time (least of 3 runs each):\n");
    for (Look look : {Look::Units, Look::Trace, Look::TraceIntc, Look::Profile, Look::Coverage, Look::Inputs}) {
        ScenarioRun first = kiosk_scenario(true, look);
        double with = first.cpu_seconds;
        for (int i = 0; i < 2; ++i) with = std::min(with, kiosk_scenario(true, look).cpu_seconds);
        std::printf("    %-30s %+7.1f %% (%5.2f s), %s run", kLookNames[static_cast<int>(look)],
                    100 * (with / without - 1), with,
                    first.instructions == fast.instructions && first.audio_checksum == fast.audio_checksum
                        ? "the same"
                        : "a DIFFERENT");
        if (look == Look::Units) std::printf(", %zu units", first.units);
        if (!first.trace_size.empty()) std::printf(", %s of trace", first.trace_size.c_str());
        if (look == Look::Inputs) std::printf(" (goal at most 10 %%)");
        std::printf("\n");
    }
    std::filesystem::remove(bench_file("kiosk_bench.rec"));
}

void emulator_speed() {
    // The wall times are those of the quickest of three runs (the host's other work only adds).
    auto [fast, without] = quickest_scenario();
    ScenarioRun full = kiosk_scenario(false), units = kiosk_scenario(true, Look::Units);
    for (const ScenarioRun* r : {&fast, &full, &units})
        std::printf(
            "  %-28s %6.1f virtual s in %5.2f wall s: %6.1fx the board; %6.1f M instructions/s executed, "
            "%6.1f M/s emulated\n",
            r == &fast   ? "idle polling skipped:"
            : r == &full ? "every instruction run:"
                         : "skipped, units recorded:",
            r->virtual_seconds, r->wall_seconds, r->virtual_seconds / r->wall_seconds,
            static_cast<double>(r->executed) / r->wall_seconds / 1e6,
            static_cast<double>(r->instructions) / r->wall_seconds / 1e6);
    std::printf("  each phase, idle polling skipped (the quickest of three runs):\n");
    for (const Phase& p : fast.phases)
        std::printf("    %-44s %6.1f virtual s in %6.3f wall s: %7.1fx the board\n", p.name.c_str(), p.virtual_seconds,
                    p.wall_seconds, p.virtual_seconds / p.wall_seconds);
    bool same = fast.instructions == full.instructions && fast.serial == full.serial &&
                fast.frame_buffer == full.frame_buffer && fast.audio_frames == full.audio_frames &&
                fast.audio_checksum == full.audio_checksum;
    std::printf("  the two runs: %s (instructions, serial output, frame buffer, %llu audio frames)\n",
                same ? "identical" : "DIFFERENT", static_cast<unsigned long long>(fast.audio_frames));
    looking_costs(fast, without);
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

struct CommandOutput {
    std::string text;  // its standard output
    int status;        // as pclose gives it
};

CommandOutput command_output(const std::string& command) {
    FILE* out = popen(command.c_str(), "r");
    if (!out) throw std::runtime_error("cannot run " + command);
    CommandOutput result;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, out)) result.text += chunk;
    result.status = pclose(out);
    return result;
}

struct PeerRun {
    double seconds;      // wall time, QEMU's start-up included
    std::string output;  // what the image wrote: its CRC
};

// One run of the peer image through bench/qemu_peer/run: the workload `repeats` times, then
// QEMU exits through semihosting.
PeerRun run_on_qemu(const std::string& options, std::uint32_t repeats) {
    const std::string command = "'" QEMU_PEER_RUN "' '" QEMU_PEER_IMAGE "' " + std::to_string(repeats) + " " + options;
    const auto start = std::chrono::steady_clock::now();
    CommandOutput run = command_output(command);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.status != 0)
        throw std::runtime_error("qemu-system-arm failed on the peer image (" + command + "): " + run.text);
    return {seconds, std::move(run.text)};
}

// CPU-bound guest code (bench/cpu_workload.hpp) on the emulated board and on the bare engine,
// the least wall time of three runs each; then the same code under qemu-system-arm where it is
// installed.
void engine_limit() {
    constexpr std::uint32_t kRepeats = 1000;
    const std::uint32_t code_at = kFreeBetweenImages.base, data_at = code_at + 0x1000;
    std::vector<std::uint8_t> data(bench::kWorkloadBytes);
    bench::fill_workload_data(data.data());
    std::uint64_t instructions = 0;
    std::uint32_t crc = 0;
    const auto emulated = [&](bool alignment_check) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            BoardOptions options;
            options.alignment_check = alignment_check;
            Board board(options);
            std::vector<std::uint8_t> bytes(sizeof bench::kWorkload);
            std::memcpy(bytes.data(), bench::kWorkload, bytes.size());
            board.load(ElfImage(code_at, {{code_at, bytes, static_cast<std::uint32_t>(bytes.size())}}, {}, {}));
            std::memcpy(board.cpu.host_pointer(data_at, bench::kWorkloadBytes), data.data(), data.size());
            board.bus.write(fw::WTCON, 0, 4);  // no watchdog reset in a run of minutes of virtual time
            begin_host_call(board, code_at, {data_at, bench::kWorkloadBytes, kRepeats});
            const auto start = std::chrono::steady_clock::now();
            const auto result = finish_host_call(board, 3600 * kTicksPerSecond);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (!result) throw std::runtime_error("the CPU-bound workload did not return");
            crc = *result;
            instructions = board.cpu.instructions();
        }
        return best;
    };
    const double with_check = emulated(true), without_check = emulated(false);
    double bare = 1e9, counting = 1e9;
    std::uint32_t bare_crc = 0;
    for (int i = 0; i < 3; ++i) {
        const bench::BareRun run = bench::run_on_bare_engine(bench::kWorkload, kSdram.base, code_at, data, data_at,
                                                             data_at, bench::kWorkloadBytes, kRepeats);
        bare = std::min(bare, run.seconds);
        bare_crc = run.r0;
        counting = std::min(counting, bench::run_on_bare_engine(bench::kWorkload, kSdram.base, code_at, data, data_at,
                                                                data_at, bench::kWorkloadBytes, kRepeats, true)
                                          .seconds);
    }
    const double m = static_cast<double>(instructions) / 1e6;
    std::printf("  %.1f M instructions (CRC %08x; the bare engine's %s)\n", m, crc,
                crc == bare_crc ? "the same" : "DIFFERENT");
    std::printf("  %-44s %8.1f M instructions/s (Unicorn %u.%u.%u)\n", "bare engine (no hook, plain RAM)", m / bare,
                UC_API_MAJOR, UC_API_MINOR, UC_API_PATCH);
    std::printf("  %-44s %8.1f M instructions/s: %.2fx the bare engine\n", "bare engine, a block hook that only counts",
                m / counting, bare / counting);
    std::printf("  %-44s %8.1f M instructions/s: %.2fx the bare engine\n", "emulator, alignment check on (the default)",
                m / with_check, bare / with_check);
    std::printf("  %-44s %8.1f M instructions/s: %.2fx the bare engine\n", "emulator, --no-alignment-check",
                m / without_check, bare / without_check);
    if (std::system("command -v qemu-system-arm >/dev/null 2>&1") != 0) {
        std::printf("  qemu-system-arm is not installed: no peer row\n");
        return;
    }
    std::string version = command_output("qemu-system-arm --version").text;
    version = version.substr(0, version.find('\n'));
    if (const auto at = version.find("version "); at != std::string::npos)
        version = "qemu-system-arm " + version.substr(at + 8);
    char expected[16];
    std::snprintf(expected, sizeof expected, "crc %08x", crc);
    // Without the emulator's own start-up in its figure, QEMU's is taken off too: the least wall
    // time of a one-repeat run, less from the least of the whole runs; one repeat less is left.
    const double peer_m = m * (kRepeats - 1) / kRepeats;
    std::printf("  %s, versatilepb with the same ARMv4T model, its start-up taken off:\n", version.c_str());
    for (const char* mode : {"", "-icount shift=2"}) {
        double whole = 1e9, start_up = 1e9;
        for (int i = 0; i < 3; ++i) {
            const PeerRun run = run_on_qemu(mode, kRepeats);
            if (run.output.find(expected) == std::string::npos)
                throw std::runtime_error("the peer image's CRC under qemu-system-arm is not the emulator's " +
                                         std::string(expected) + ": " + run.output);
            whole = std::min(whole, run.seconds);
            start_up = std::min(start_up, run_on_qemu(mode, 1).seconds);
        }
        const std::string name = std::string("QEMU ") + (*mode ? mode : "TCG") + " (" +
                                 std::to_string(std::lround(start_up * 1000)) + " ms start-up)";
        std::printf("  %-44s %8.1f M instructions/s: the emulator at %.2fx\n", name.c_str(),
                    peer_m / (whole - start_up), (whole - start_up) / peer_m * (m / with_check));
    }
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
    if (outcome != Board::Outcome::Breakpoint)
        throw std::runtime_error("the boot program did not reach main within 10 s");
    std::printf("\nThe boot from reset with flash.bin, %u cycles per instruction\n", board.cpu.cpi());
    for (const auto& [at, text] : lines) std::printf("  %7.3f s  %s\n", to_seconds(at), text.c_str());
    std::printf("  reset to main: %.3f virtual s, %.1f M instructions in %.3f wall s: %.1fx the board (goal 100x)\n",
                to_seconds(board.now()), static_cast<double>(board.cpu.instructions()) / 1e6, wall_s,
                to_seconds(board.now()) / wall_s);
}

// A freshly linked program runs some 1.5 times slower until its pages leave the page cache
// (the same bytes copied elsewhere run at full speed): the bench times a copy of itself.
void run_from_a_copy(char** argv) {
    if (std::getenv("KIOSK_BENCH_COPY")) return;
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("kiosk_bench." + std::to_string(getpid()));
    std::error_code error;
    std::filesystem::copy_file("/proc/self/exe", copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return;  // timed as it is
    setenv("KIOSK_BENCH_COPY", copy.c_str(), 1);
    execv(copy.c_str(), argv);
    std::filesystem::remove(copy);
}

int main(int argc, char** argv) {
    run_from_a_copy(argv);
    if (const char* copy = std::getenv("KIOSK_BENCH_COPY")) std::filesystem::remove(copy);  // runs on from memory
    bool quick = false, engine_only = false, looks_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") quick = true;
        else if (a == "--engine") engine_only = true;
        else if (a == "--looks") looks_only = true;
        else if (a == "--image" && i + 1 < argc) image_dir = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: kiosk_bench [--quick | --engine | --looks] [--image DIR]\n"
                         "  --quick      leave out the headroom search (one run of every narration per setting)\n"
                         "  --engine     only the CPU-bound workload against the bare engine\n"
                         "  --looks      only what looking inside the kiosk scenario costs (units, trace, profile...)\n"
                         "  --image DIR  the folder with kiosk.elf and manifest.txt (default %s)\n",
                         KIOSK_IMAGE_DIR);
            return 2;
        }
    }
    try {
        if (engine_only) {
            engine_limit();
            return 0;
        }
        if (looks_only) {
            std::printf("The emulator, headless kiosk scenario: what looking inside it costs\n");
            const auto [fast, without] = quickest_scenario();
            looking_costs(fast, without);
            return 0;
        }
        firmware_costs();
        boot_from_flash();
        narrations(4, true);
        narrations(8, true);
        if (!quick) {
            std::printf("\nHeadroom on slower memory\n");
            headroom();
        }
        std::printf("\nThe emulator, headless kiosk scenario (boot, welcome, console, pictures, narrations)\n");
        emulator_speed();
        std::printf("\nSnapshots of the board (save-state, --load-state)\n");
        snapshots();
        std::printf("\nCPU-bound guest code against the bare engine\n");
        engine_limit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kiosk_bench: %s\n", e.what());
        return 1;
    }
}

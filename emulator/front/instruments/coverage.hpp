// Coverage of the firmware (--coverage FILE): the instructions the processor ran, mapped to the
// source lines of the image's own sources through its line information, written as an lcov
// tracefile that genhtml and `lcov --summary` read; and beside it, in FILE.registers, the reads
// and writes each register of each model took, every register of the tables listed, so that a
// model no test reaches shows. kiosk-coverage merges the files of many runs and prints the summary.
#pragma once

#include "board/board.hpp"
#include "core/run_observer.hpp"
#include "front/files/debug_lines.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace emu {

// What lcov keeps of one or many runs, and the registers they touched.
struct CoverageData {
    struct Function {
        unsigned line = 0;
        std::uint64_t hits = 0;  // entries: runs of the first instruction of each of its copies
    };
    struct File {
        std::map<unsigned, std::uint64_t> lines;    // every line with code, and how often it ran
        std::map<std::string, Function> functions;  // by symbol
    };
    std::map<std::string, File> files;  // by absolute path
    // block -> register -> {reads, writes}
    std::map<std::string, std::map<std::string, std::array<std::uint64_t, 2>>> registers;

    // Sums `other` into this.
    void merge(const CoverageData& other);
    // The tracefile and `path`.registers; throws std::runtime_error if they cannot be written.
    void write(const std::string& path) const;
    // A tracefile (and its .registers, where there is one); throws std::runtime_error naming the
    // file and line it cannot read.
    static CoverageData read(const std::string& path);
    // Lines and functions covered, the functions never run (paths shown from the folder that
    // holds every source file), and the registers of each block touched.
    std::string summary() const;
};

class CoverageRecorder final : public RunObserver {
public:
    explicit CoverageRecorder(const DebugLines& lines);

    // Records `board` (a reset hands over the fresh one; the counts go on).
    void attach(Board& board);
    void detach();
    // What the runs recorded so far, in the image's own sources (DebugLines::source_root).
    CoverageData data() const;

    void block(std::uint32_t pc, std::uint64_t instructions) override;
    void skipped(std::uint32_t pc, std::uint64_t instructions) override;
    void access(const Device* device, std::uint32_t address, unsigned size, bool write, std::uint32_t value) override;

private:
    const DebugLines& lines_;
    Board* board_ = nullptr;
    // Runs of each block, by its start and length in instructions.
    std::unordered_map<std::uint64_t, std::uint64_t> blocks_;
    std::uint64_t last_block_ = 0;
    // Counts by block and register name, every register of every table listed.
    std::map<std::string, std::map<std::string, std::array<std::uint64_t, 2>>> registers_;
    // The attached board's devices, each register's counts in registers_ by its index: the
    // names are taken while the board is there, so nothing of a board is read once it has
    // gone (a test may destroy the board it attached without detaching first).
    std::unordered_map<const Device*, std::vector<std::array<std::uint64_t, 2>*>> counts_of_;
};

// The coverage a test program contributes to `make coverage`: with S3CEV40_COVERAGE_DIR set,
// the runs of the boards it attaches are recorded, and written into that folder as
// NAME-PID.info (and .registers) when it goes; without, nothing is recorded.
class SuiteCoverage {
public:
    // nullptr unless S3CEV40_COVERAGE_DIR is set. `image_path` is the ELF file the boards run
    // (its line information is read once per process).
    static std::unique_ptr<SuiteCoverage> from_environment(const std::string& image_path, const std::string& name);
    SuiteCoverage(std::string file, const DebugLines& lines);
    ~SuiteCoverage();
    SuiteCoverage(const SuiteCoverage&) = delete;
    SuiteCoverage& operator=(const SuiteCoverage&) = delete;

    void attach(Board& board);
    // Before the board goes (a reset, the end of a test).
    void detach();

private:
    std::string file_;
    CoverageRecorder recorder_;
    Board* board_ = nullptr;
};

}  // namespace emu

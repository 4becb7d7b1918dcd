#include "front/instruments/coverage.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace emu {
namespace {

std::uint64_t block_key(std::uint32_t pc, std::uint64_t instructions) {
    return static_cast<std::uint64_t>(pc) << 32 | static_cast<std::uint32_t>(instructions);
}

bool under(const std::string& path, const std::string& root) {
    return !root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           path[root.size()] == '/';
}

// A register of the table by its name for the whole array ("KEYPAD", not "KEYPAD[0]").
std::string register_of(const Device& device, unsigned index) {
    std::string name = device.register_name(index);
    if (const std::size_t bracket = name.find('['); bracket != std::string::npos) name.erase(bracket);
    return name;
}

std::string percent(std::size_t part, std::size_t whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%",
                  whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

}  // namespace

void CoverageData::merge(const CoverageData& other) {
    for (const auto& [path, file] : other.files) {
        File& mine = files[path];
        for (const auto& [line, hits] : file.lines) mine.lines[line] += hits;
        for (const auto& [name, function] : file.functions) {
            Function& f = mine.functions[name];
            f.line = function.line;
            f.hits += function.hits;
        }
    }
    for (const auto& [block, registers] : other.registers)
        for (const auto& [name, counts] : registers) {
            auto& mine = this->registers[block][name];
            mine[0] += counts[0];
            mine[1] += counts[1];
        }
}

void CoverageData::write(const std::string& path) const {
    std::ofstream out(path);
    if (!out) throw std::runtime_error(path + ": cannot write the coverage tracefile");
    for (const auto& [source, file] : files) {
        out << "TN:\nSF:" << source << "\n";
        std::size_t hit = 0;
        for (const auto& [name, f] : file.functions) out << "FN:" << f.line << "," << name << "\n";
        for (const auto& [name, f] : file.functions) {
            out << "FNDA:" << f.hits << "," << name << "\n";
            hit += f.hits != 0;
        }
        out << "FNF:" << file.functions.size() << "\nFNH:" << hit << "\n";
        hit = 0;
        for (const auto& [line, hits] : file.lines) {
            out << "DA:" << line << "," << hits << "\n";
            hit += hits != 0;
        }
        out << "LF:" << file.lines.size() << "\nLH:" << hit << "\nend_of_record\n";
    }
    if (!out.flush()) throw std::runtime_error(path + ": cannot write the coverage tracefile");
    std::ofstream regs(path + ".registers");
    if (!regs) throw std::runtime_error(path + ".registers: cannot write the registers touched");
    regs << "# block register reads writes\n";
    for (const auto& [block, registers] : registers)
        for (const auto& [name, counts] : registers)
            regs << block << " " << name << " " << counts[0] << " " << counts[1] << "\n";
    if (!regs.flush()) throw std::runtime_error(path + ".registers: cannot write the registers touched");
}

CoverageData CoverageData::read(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot read this coverage tracefile");
    CoverageData data;
    File* file = nullptr;
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        const auto fail = [&](const char* what) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + what + " (not an lcov tracefile?)");
        };
        const std::size_t colon = line.find(':');
        const std::string key = line.substr(0, colon), value = colon == std::string::npos ? "" : line.substr(colon + 1);
        const std::size_t comma = value.find(',');
        if (key == "SF") file = &data.files[value];
        else if (key == "DA" || key == "FN" || key == "FNDA") {
            if (!file) fail("a record before its SF: line");
            if (comma == std::string::npos) fail("a record without its comma");
            const std::string first = value.substr(0, comma), rest = value.substr(comma + 1);
            try {
                if (key == "DA")
                    file->lines[static_cast<unsigned>(std::stoul(first))] +=
                        std::stoull(rest.substr(0, rest.find(',')));
                else if (key == "FN") file->functions[rest].line = static_cast<unsigned>(std::stoul(first));
                else file->functions[rest].hits += std::stoull(first);
            } catch (const std::logic_error&) { fail("a count that is not a number"); }
        } else if (key == "end_of_record") file = nullptr;
    }
    std::ifstream regs(path + ".registers");
    for (std::string row; std::getline(regs, row);) {
        if (row.empty() || row[0] == '#') continue;
        std::istringstream fields(row);
        std::string block, name;
        std::uint64_t reads = 0, writes = 0;
        if (!(fields >> block >> name >> reads >> writes))
            throw std::runtime_error(path + ".registers: a line that is not 'block register reads writes': " + row);
        auto& counts = data.registers[block][name];
        counts[0] += reads;
        counts[1] += writes;
    }
    return data;
}

std::string CoverageData::summary() const {
    std::string root =
        files.empty() ? std::string() : std::filesystem::path(files.begin()->first).parent_path().string();
    for (const auto& [path, file] : files)
        while (!root.empty() && !under(path, root)) root = std::filesystem::path(root).parent_path().string();
    std::size_t lines = 0, lines_hit = 0, functions = 0, functions_hit = 0;
    std::vector<std::string> never;
    for (const auto& [path, file] : files) {
        std::string shown = path;
        if (under(path, root)) shown = path.substr(root.size() + 1);
        for (const auto& [line, hits] : file.lines) {
            ++lines;
            lines_hit += hits != 0;
        }
        for (const auto& [name, f] : file.functions) {
            ++functions;
            if (f.hits) ++functions_hit;
            else never.push_back(shown + ":" + std::to_string(f.line) + " " + demangled(name));
        }
    }
    std::ostringstream out;
    out << "coverage of " << (root.empty() ? "the firmware" : root + "/") << "\n";
    out << "lines covered: " << lines_hit << " of " << lines << " (" << percent(lines_hit, lines) << ")\n"
        << "functions covered: " << functions_hit << " of " << functions << " (" << percent(functions_hit, functions)
        << ")\n";
    out << "functions never run (" << never.size() << "):\n";
    for (const std::string& f : never) out << "  " << f << "\n";
    out << "registers touched, per block (reads or writes; the ones never touched named):\n";
    for (const auto& [block, registers] : registers) {
        std::size_t touched = 0;
        std::string untouched;
        for (const auto& [name, counts] : registers) {
            if (counts[0] || counts[1]) ++touched;
            else untouched += " " + name;
        }
        char head[64];
        std::snprintf(head, sizeof head, "  %-8s %3zu of %3zu", block.c_str(), touched, registers.size());
        out << head << (untouched.empty() ? "" : "  never:" + untouched) << "\n";
    }
    return out.str();
}

CoverageRecorder::CoverageRecorder(const DebugLines& lines) : lines_(lines) {}

void CoverageRecorder::attach(Board& board) {
    detach();
    board_ = &board;
    for (const Device* d : board.devices()) {
        auto& counts = registers_[std::string(d->identifier())];
        std::vector<std::array<std::uint64_t, 2>*>& by_index = counts_of_[d];
        for (unsigned i = 0; i < d->registers().size(); ++i) by_index.push_back(&counts[register_of(*d, i)]);
    }
}

void CoverageRecorder::detach() {
    counts_of_.clear();
    board_ = nullptr;
}

// A block of Thumb code is kept with bit 0 of its address set: its instructions are 2 bytes.
void CoverageRecorder::block(std::uint32_t pc, std::uint64_t instructions) {
    const bool thumb = board_ && (board_->cpu.cpsr() & kCpsrT);
    last_block_ = block_key(pc | (thumb ? 1u : 0u), instructions);
    ++blocks_[last_block_];
}

void CoverageRecorder::skipped(std::uint32_t pc, std::uint64_t instructions) {
    // The iterations skipped are of the loop that ran last, which is the block at pc.
    const std::uint64_t per_iteration = static_cast<std::uint32_t>(last_block_);
    if (last_block_ >> 32 == pc && per_iteration) blocks_[last_block_] += instructions / per_iteration;
}

void CoverageRecorder::access(const Device* device, std::uint32_t address, unsigned, bool write, std::uint32_t) {
    if (!device) return;
    auto it = counts_of_.find(device);
    if (it == counts_of_.end()) return;
    if (auto at = device->register_at(address - device->base())) ++(*it->second[at->index])[write ? 1 : 0];
}

CoverageData CoverageRecorder::data() const {
    std::unordered_map<std::uint32_t, std::uint64_t> runs;  // of each instruction
    for (const auto& [key, count] : blocks_) {
        const auto pc = static_cast<std::uint32_t>(key >> 32);
        const auto n = static_cast<std::uint32_t>(key);
        const std::uint32_t length = pc & 1 ? 2 : 4;
        for (std::uint32_t i = 0; i < n; ++i) runs[(pc & ~1u) + length * i] += count;
    }
    const auto runs_at = [&](std::uint32_t address) {
        auto it = runs.find(address);
        return it == runs.end() ? std::uint64_t{0} : it->second;
    };
    const std::string root = lines_.source_root();
    std::vector<bool> ours(lines_.files().size());
    for (std::size_t f = 0; f < ours.size(); ++f) ours[f] = under(lines_.files()[f], root);

    CoverageData data;
    for (const DebugLines::Range& r : lines_.ranges()) {
        if (!ours[r.source.file]) continue;
        std::uint64_t& hits = data.files[lines_.files()[r.source.file]].lines[r.source.line];
        for (std::uint32_t a = r.address & ~1u; a < r.end; a += 2) hits = std::max(hits, runs_at(a));
    }
    // A function is where it is declared, and has run as often as the first instruction of its
    // out-of-line copy and of each copy inlined into a caller ran.
    for (const DebugLines::Function& f : lines_.functions()) {
        if (!ours[f.declared.file]) continue;
        CoverageData::Function& function = data.files[lines_.files()[f.declared.file]].functions[f.name];
        function.line = f.declared.line;
        if (f.address) function.hits += runs_at(*f.address);
        for (std::uint32_t entry : f.inlined) function.hits += runs_at(entry);
    }
    data.registers = registers_;
    return data;
}

std::unique_ptr<SuiteCoverage> SuiteCoverage::from_environment(const std::string& image_path, const std::string& name) {
    const char* dir = std::getenv("S3CEV40_COVERAGE_DIR");
    if (!dir || !*dir) return nullptr;
    static const std::string read_from = image_path;
    static const DebugLines lines = DebugLines::read(image_path);
    if (image_path != read_from) throw std::logic_error("suite coverage of two images in one process");
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == ' ') c = '_';
    file = std::string(dir) + "/" + file + "-" + std::to_string(getpid()) + ".info";
    return std::make_unique<SuiteCoverage>(std::move(file), lines);
}

SuiteCoverage::SuiteCoverage(std::string file, const DebugLines& lines) : file_(std::move(file)), recorder_(lines) {}

SuiteCoverage::~SuiteCoverage() {
    detach();
    try {
        recorder_.data().write(file_);
    } catch (const std::exception& e) { std::fprintf(stderr, "coverage: %s\n", e.what()); }
}

void SuiteCoverage::attach(Board& board) {
    detach();
    board_ = &board;
    recorder_.attach(board);
    board.observe(&recorder_);
}

void SuiteCoverage::detach() {
    if (!board_) return;
    board_->observe(nullptr);
    recorder_.detach();
    board_ = nullptr;
}

}  // namespace emu

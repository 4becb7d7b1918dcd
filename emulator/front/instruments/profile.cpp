#include "front/instruments/profile.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace emu {
namespace {

constexpr std::uint32_t kNoReturn = 0xFFFFFFFF;

bool is_branch_with_link(std::uint32_t insn) { return (insn & 0x0F000000) == 0x0B000000 && insn >> 28 != 0xF; }
bool is_mov_lr_pc(std::uint32_t insn) { return (insn & 0x0FFFFFFF) == 0x01A0E00F; }

}  // namespace

Profile::Profile(const ElfImage& image, const DebugLines& lines, std::string command)
    : image_(image), lines_(lines), command_(std::move(command)), contexts_(1) {
    if (const std::string root = lines.source_root(); !root.empty())
        project_ = std::filesystem::path(root).parent_path().string() + "/";
    for (const ElfFunction& f : image.functions()) functions_.push_back({demangled(f.name), f.address, {}});
}

void Profile::attach(Board& board) {
    detach();
    while (contexts_.size() > 1) end_context();
    close_calls(contexts_.back(), 0);
    contexts_.back() = Context{};
    board_ = &board;
}

void Profile::detach() { board_ = nullptr; }

std::uint32_t Profile::function_of(std::uint32_t pc) {
    auto it = function_at_pc_.find(pc);
    if (it != function_at_pc_.end()) return it->second;
    std::uint32_t index;
    if (const ElfFunction* f = image_.function_at(pc)) {
        index = static_cast<std::uint32_t>(f - image_.functions().data());
    } else {
        // Code outside every function counts for the assembler label it follows (the boot
        // program's `irq_entry`), else per 4 KB page named by its address (a loaded blob): one
        // function per block's address would make each of a loop's blocks a call of the next.
        const ElfFunction* label = image_.code_label_at(pc);
        const std::uint32_t start = label ? label->address : pc & ~0xFFFu;
        auto known = code_outside_functions_.find(start);
        if (known != code_outside_functions_.end()) {
            index = known->second;
        } else {
            char name[16];
            std::snprintf(name, sizeof name, "0x%08x", start);
            index = static_cast<std::uint32_t>(functions_.size());
            functions_.push_back({label ? demangled(label->name) : name, start, {}});
            code_outside_functions_.emplace(start, index);
        }
    }
    function_at_pc_.emplace(pc, index);
    return index;
}

bool Profile::ends_with_call(std::uint32_t last) const {
    // The flash's code as well as SDRAM's: the boot program calls from the flash.
    const std::uint8_t* code = board_->cpu.memory_view(last - 4, 8);
    if (!code) return false;
    std::uint32_t before, insn;
    std::memcpy(&before, code, 4);
    std::memcpy(&insn, code + 4, 4);
    return is_branch_with_link(insn) || is_mov_lr_pc(before);
}

void Profile::charge(std::uint32_t function, std::uint64_t instructions) {
    const std::uint64_t cycles = instructions * board_->cpu.cpi();
    functions_[function].self.instructions += instructions;
    functions_[function].self.cycles += cycles;
    now_.instructions += instructions;
    now_.cycles += cycles;
    contexts_.back().own.instructions += instructions;
    contexts_.back().own.cycles += cycles;
    instructions_ += instructions;
}

void Profile::open_call(Context& c, std::uint32_t callee, std::uint32_t return_address) {
    ++calls_[{c.previous_function, c.previous_last, callee}].count;
    c.frames.push_back({callee, c.previous_function, c.previous_last, return_address, c.own});
}

bool Profile::open_in(const Context& c, std::uint32_t function) {
    return std::any_of(c.frames.begin(), c.frames.end(), [function](const Frame& f) { return f.function == function; });
}

void Profile::close_calls(Context& c, std::size_t from) {
    while (c.frames.size() > from) {
        const Frame& f = c.frames.back();
        Call& call = calls_[{f.caller, f.call_site, f.function}];
        call.inclusive.instructions += c.own.instructions - f.at_entry.instructions;
        call.inclusive.cycles += c.own.cycles - f.at_entry.cycles;
        c.frames.pop_back();
    }
}

void Profile::end_context() {
    close_calls(contexts_.back(), 0);
    contexts_.pop_back();
    if (contexts_.empty()) contexts_.emplace_back();
}

void Profile::block(std::uint32_t pc, std::uint64_t instructions) {
    if (!board_) return;
    Context* c = &contexts_.back();
    if (c->exception && pc == c->resume && (board_->cpu.cpsr() & 0x1F) == c->mode) {
        end_context();
        c = &contexts_.back();
    }
    const std::uint32_t function = function_of(pc);
    bool returned = false;
    for (std::size_t i = c->frames.size(); i-- > 0;) {
        if (c->frames[i].return_address != pc) continue;
        while (i > 0 && c->frames[i - 1].return_address == pc) --i;  // a tail call returns with its caller
        close_calls(*c, i);
        returned = true;
        break;
    }
    if (!returned && c->has_previous && pc != c->previous_last + 4) {
        if (c->previous_linked) open_call(*c, function, c->previous_last + 4);
        else if (function != c->previous_function && function < image_.functions().size() &&
                 pc == functions_[function].address && !open_in(*c, function))
            // A tail call; one into a function already open is a jump back within it (two
            // functions that jump to each other's start would otherwise stack frames for ever).
            open_call(*c, function, c->frames.empty() ? kNoReturn : c->frames.back().return_address);
    }
    charge(function, instructions);
    c->has_previous = true;
    c->previous_last = pc + 4 * static_cast<std::uint32_t>(instructions - 1);
    c->previous_function = function;
    c->previous_linked = ends_with_call(c->previous_last);
}

void Profile::skipped(std::uint32_t pc, std::uint64_t instructions) {
    if (board_) charge(function_of(pc), instructions);
}

void Profile::exception(Exception, std::uint32_t resume, std::uint32_t, std::uint32_t from_cpsr) {
    if (!board_) return;
    Context c;
    c.exception = true;
    c.resume = resume;
    c.mode = from_cpsr & 0x1F;
    contexts_.push_back(std::move(c));
}

std::string Profile::place(std::uint32_t address, std::uint32_t& line) const {
    line = 0;
    if (auto source = lines_.at(address)) {
        line = source->line;
        const std::string& file = lines_.files()[source->file];
        // callgrind_annotate strips its own folder from the files of costs but not from those
        // of calls, so absolute names would split each function in two: the image's sources are
        // named from the folder above them (firmware/BSP/src/iis.cpp), as they are found from
        // the checkout.
        if (!project_.empty() && file.compare(0, project_.size(), project_) == 0) return file.substr(project_.size());
        return file;
    }
    return "???";
}

void Profile::write(const std::string& path) {
    for (Context& c : contexts_) close_calls(c, 0);
    std::ofstream out(path);
    if (!out) throw std::runtime_error(path + ": cannot write the profile");
    out << "# the firmware's profile on the emulated board; callgrind_annotate " << path << " reads it\n"
        << "# source files are named from " << (project_.empty() ? "/" : project_) << "\n"
        << "version: 1\ncreator: s3cev40-emu\ncmd: " << command_ << "\npositions: line\nevents: Ir Cycles\n"
        << "summary: " << now_.instructions << " " << now_.cycles << "\n\n";

    std::map<std::string, unsigned> file_ids;
    std::vector<bool> named(functions_.size());
    const auto file_ref = [&](const std::string& file) {
        auto [it, added] = file_ids.emplace(file, static_cast<unsigned>(file_ids.size() + 1));
        return "(" + std::to_string(it->second) + ")" + (added ? " " + file : "");
    };
    const auto function_ref = [&](std::uint32_t f) {
        std::string id = "(" + std::to_string(f + 1) + ")";
        if (named[f]) return id;
        named[f] = true;
        return id + " " + functions_[f].name;
    };
    std::map<std::uint32_t, std::vector<std::pair<CallKey, Call>>> calls_from;
    for (const auto& [key, call] : calls_) calls_from[std::get<0>(key)].push_back({key, call});

    for (std::uint32_t f = 0; f < functions_.size(); ++f) {
        const Function& function = functions_[f];
        const auto out_calls = calls_from.find(f);
        if (!function.self.instructions && out_calls == calls_from.end()) continue;
        std::uint32_t line = 0;
        const std::string file = place(function.address, line);
        out << "fl=" << file_ref(file) << "\nfn=" << function_ref(f) << "\n"
            << line << " " << function.self.instructions << " " << function.self.cycles << "\n";
        if (out_calls == calls_from.end()) continue;
        for (const auto& [key, call] : out_calls->second) {
            const std::uint32_t callee = std::get<2>(key);
            std::uint32_t callee_line = 0, site_line = 0;
            const std::string callee_file = place(functions_[callee].address, callee_line);
            // A call made from code inlined from another file is placed at the function's line.
            if (place(std::get<1>(key), site_line) != file) site_line = line;
            out << "cfi=" << file_ref(callee_file) << "\ncfn=" << function_ref(callee) << "\ncalls=" << call.count
                << " " << callee_line << "\n"
                << site_line << " " << call.inclusive.instructions << " " << call.inclusive.cycles << "\n";
        }
    }
    out << "\ntotals: " << now_.instructions << " " << now_.cycles << "\n";
    if (!out.flush()) throw std::runtime_error(path + ": cannot write the profile");
}

}  // namespace emu

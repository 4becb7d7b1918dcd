#include "front/instruments/trace.hpp"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <stdexcept>

namespace emu {
namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const char* mode_name(std::uint32_t mode) {
    switch (mode & 0x1F) {
        case kUsr: return "usr";
        case kFiq: return "fiq";
        case kIrq: return "irq";
        case kSvc: return "svc";
        case kAbt: return "abt";
        case kUnd: return "und";
        case kSys: return "sys";
        default: return "?";
    }
}

const char* exception_name(Exception e) {
    switch (e) {
        case Exception::Undefined: return "undef";
        case Exception::SoftwareInterrupt: return "swi";
        case Exception::PrefetchAbort: return "pabort";
        case Exception::DataAbort: return "dabort";
        case Exception::Irq: return "irq";
        case Exception::Fiq: return "fiq";
    }
    return "?";
}

std::uint32_t mode_of(Exception e) {
    switch (e) {
        case Exception::Undefined: return kUnd;
        case Exception::SoftwareInterrupt: return kSvc;
        case Exception::PrefetchAbort:
        case Exception::DataAbort: return kAbt;
        case Exception::Irq: return kIrq;
        case Exception::Fiq: return kFiq;
    }
    return kSvc;
}

// The fields of a register's value: one-bit fields by name where set, wider ones as NAME=value.
std::string decoded(const Register& r, std::uint32_t value) {
    std::string text;
    for (const Field& f : r.fields) {
        const std::uint32_t v = (value >> f.lsb) & (f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1);
        if (f.width == 1) {
            if (v) text += (text.empty() ? "  " : " ") + std::string(f.name);
        } else {
            char number[16];
            std::snprintf(number, sizeof number, v < 10 ? "%u" : "0x%x", v);
            text += (text.empty() ? "  " : " ") + std::string(f.name) + "=" + number;
        }
    }
    return text;
}

}  // namespace

Trace::Trace(const std::string& path, const std::vector<std::string>& blocks) : path_(path) {
    for (const std::string& b : blocks) blocks_.insert(upper(b));
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) throw std::runtime_error(path + ": cannot write the trace file");
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    const char* header = "#        TIME(s)  PC        FUNCTION                     EVENT\n";
    std::fputs(header, file_);
    bytes_ += std::char_traits<char>::length(header);
}

Trace::~Trace() {
    detach();
    if (file_) std::fclose(file_);
}

std::string Trace::unknown_blocks(const Board& board, const std::vector<std::string>& blocks) {
    std::set<std::string> known;
    for (const Device* d : board.devices()) known.insert(std::string(d->identifier()));
    std::string unknown;
    for (const std::string& b : blocks)
        if (!known.contains(upper(b))) unknown += (unknown.empty() ? "" : ", ") + b;
    if (unknown.empty()) return {};
    std::string names;
    for (const std::string& k : known) names += (names.empty() ? "" : ",") + k;
    return unknown + " (the blocks are " + names + ")";
}

void Trace::attach(Board& board) {
    detach();
    board_ = &board;
    if (attached_before_ && on_) line("--------", "-", "RST the board is reset");
    attached_before_ = true;
    mode_ = board.cpu.cpsr() & 0x1F;
    traced_.clear();
    for (const Device* d : board.devices())
        if (blocks_.empty() || blocks_.contains(std::string(d->identifier()))) traced_.insert(d);
    requested_ = board.intc.requested.listen([this](unsigned source) {
        // A device's request is placed when its event was due, as the interrupt timing counts it.
        if (on_)
            line("--------", "-", "IRQ " + std::string(InterruptController::source_name(source)) + " requested",
                 board_->scheduler.event_time());
    });
    cleared_ = board.intc.cleared.listen([this](std::uint32_t bits) { sources("cleared", bits); });
}

void Trace::detach() {
    if (!board_) return;
    requested_.reset();
    cleared_.reset();
    board_ = nullptr;
}

void Trace::sources(const char* what, std::uint32_t bits) {
    if (!on_) return;
    for (unsigned n = 0; n < InterruptController::kSources; ++n)
        if (bits & (1u << n))
            line("--------", "-", "IRQ " + std::string(InterruptController::source_name(n)) + " " + what);
}

void Trace::line(const char* pc, const std::string& function, const std::string& event, std::optional<Time> at) {
    const Time now = at ? *at : board_ ? board_->now() : 0;
    char text[160];
    const int n = std::snprintf(text, sizeof text, "%6" PRIu64 ".%09" PRIu64 " %-9s %-28s ", now / kTicksPerSecond,
                                (now % kTicksPerSecond) / (kTicksPerSecond / 1'000'000'000), pc, function.c_str());
    if (n < 0) return;
    const std::size_t head = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1);
    if (std::fwrite(text, 1, head, file_) != head || std::fputs(event.c_str(), file_) < 0 ||
        std::fputc('\n', file_) < 0)
        failed_ = true;
    bytes_ += head + event.size() + 1;
    ++lines_;
}

void Trace::block(std::uint32_t pc, std::uint64_t) {
    if (!on_ || !board_) return;
    const std::uint32_t mode = board_->cpu.cpsr() & 0x1F;
    if (mode == mode_) return;
    const std::string event = std::string("MOD ") + mode_name(mode_) + " -> " + mode_name(mode);
    mode_ = mode;
    char text[12];
    std::snprintf(text, sizeof text, "%08x", pc);
    line(text, board_->image() ? board_->image()->describe(pc) : "-", event);
}

void Trace::exception(Exception e, std::uint32_t resume, std::uint32_t handler, std::uint32_t from_cpsr) {
    if (!board_) return;
    mode_ = mode_of(e);
    if (!on_) return;
    std::string event = std::string("EXC ") + exception_name(e);
    if (e == Exception::Irq && board_->irq_timing.serving() >= 0)
        event +=
            " " + std::string(InterruptController::source_name(static_cast<unsigned>(board_->irq_timing.serving())));
    char target[12];
    std::snprintf(target, sizeof target, "%08x", handler);
    event += std::string(" -> ") + target + " " + (board_->image() ? board_->image()->describe(handler) : "") +
             ", from " + mode_name(from_cpsr);
    char text[12];
    std::snprintf(text, sizeof text, "%08x", resume);
    line(text, board_->image() ? board_->image()->describe(resume) : "-", event);
}

void Trace::access(const Device* device, std::uint32_t address, unsigned size, bool write, std::uint32_t value) {
    if (!on_ || !board_) return;
    if (device ? !traced_.contains(device) : !blocks_.empty()) return;
    std::string name;
    const Register* r = nullptr;
    unsigned byte = 0;
    if (device) {
        if (auto at = device->register_at(address - device->base())) {
            r = &device->registers()[at->index];
            byte = at->byte;
            name = std::string(device->identifier()) + "." + device->register_name(at->index, at->element);
        }
    }
    char hex[24];
    if (name.empty()) {
        std::snprintf(hex, sizeof hex, "0x%08x", address);
        name = hex;
    }
    std::snprintf(hex, sizeof hex, size == 1 ? "0x%02x" : size == 2 ? "0x%04x" : "0x%08x", value);
    char head[48];
    std::snprintf(head, sizeof head, "%c%-2u %-18s ", write ? 'W' : 'R', size * 8, name.c_str());
    std::string event = std::string(head) + hex;
    if (r && byte == 0) event += decoded(*r, value);

    const AccessOrigin from = board_->diagnostics.origin(address, size, write);
    if (!from.initiator.empty()) return line("--------", "by " + from.initiator, event);
    char pc[12];
    std::snprintf(pc, sizeof pc, from.exact ? "%08x" : "%08x~", from.pc);
    line(pc, from.function.empty() ? "-" : from.function, event);
}

void Trace::close() {
    if (!file_) return;
    const bool flushed = std::fflush(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed_ || !flushed || !closed)
        throw std::runtime_error(path_ + ": cannot write the trace file (is the disk full?)");
}

std::string Trace::size() const {
    char size[32];
    if (bytes_ >= 1'000'000) std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(bytes_) / 1e6);
    else std::snprintf(size, sizeof size, "%.1f KB", static_cast<double>(bytes_) / 1e3);
    return size;
}

std::string Trace::summary() const { return "trace: " + std::to_string(lines_) + " lines, " + size() + " in " + path_; }

}  // namespace emu

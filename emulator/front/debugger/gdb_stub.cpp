#include "front/debugger/gdb_stub.hpp"

#include "front/debugger/debugger_access.hpp"
#include "front/debugger/gdb_packets.hpp"
#include "front/debugger/register_view.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace emu {
namespace {

constexpr unsigned kCpsr = kGdbCpsr, kRegisterCount = kGdbRegisterCount;
constexpr std::size_t kPacketSize = kGdbPacketSize;

constexpr const char* kTargetXml = R"(<?xml version="1.0"?>
<!DOCTYPE target SYSTEM "gdb-target.dtd">
<target version="1.0">
  <architecture>armv4t</architecture>
  <feature name="org.gnu.gdb.arm.core">
    <reg name="r0" bitsize="32" type="uint32"/>
    <reg name="r1" bitsize="32" type="uint32"/>
    <reg name="r2" bitsize="32" type="uint32"/>
    <reg name="r3" bitsize="32" type="uint32"/>
    <reg name="r4" bitsize="32" type="uint32"/>
    <reg name="r5" bitsize="32" type="uint32"/>
    <reg name="r6" bitsize="32" type="uint32"/>
    <reg name="r7" bitsize="32" type="uint32"/>
    <reg name="r8" bitsize="32" type="uint32"/>
    <reg name="r9" bitsize="32" type="uint32"/>
    <reg name="r10" bitsize="32" type="uint32"/>
    <reg name="r11" bitsize="32" type="uint32"/>
    <reg name="r12" bitsize="32" type="uint32"/>
    <reg name="sp" bitsize="32" type="data_ptr"/>
    <reg name="lr" bitsize="32"/>
    <reg name="pc" bitsize="32" type="code_ptr"/>
    <reg name="cpsr" bitsize="32"/>
  </feature>
  <feature name="org.s3cev40.arm.spsr">
    <reg name="spsr" bitsize="32" group="system"/>
  </feature>
)";

// The description GDB is given: the core registers and the SPSR, then every mode's banked
// registers, numbered on from the SPSR as debugger_access numbers them.
std::string target_xml() {
    std::string xml = kTargetXml;
    xml += "  <feature name=\"org.s3cev40.arm.banked\">\n";
    for (unsigned n = kGdbRegisterCount; n < kGdbAllRegisterCount; ++n)
        xml += "    <reg name=\"" + std::string(debugger_register_name(n)) +
               "\" bitsize=\"32\" type=\"uint32\" regnum=\"" + std::to_string(n) + "\" group=\"banked\"/>\n";
    return xml + "  </feature>\n</target>\n";
}

constexpr int kSigInt = 2, kSigTrap = 5, kSigSegv = 11;
// The stop reply of a reverse step or continue that found no history before the point
// reached: the oldest checkpoint kept.
constexpr const char* kHistoryBegins = "T05replaylog:begin;";

std::string hex_number(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%zx", value);
    return text;
}

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The remote protocol's framing on one TCP connection: $DATA#CS packets with acknowledgements
// until the debugger turns them off, and the lone 0x03 byte that asks a running target to stop.
class GdbConnection {
public:
    // `ending`: whether the run is being ended by a signal, which wakes a blocked read.
    GdbConnection(int fd, std::function<bool()> ending) : fd_(fd), ending_(std::move(ending)) {
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~GdbConnection() { ::close(fd_); }
    GdbConnection(const GdbConnection&) = delete;
    GdbConnection& operator=(const GdbConnection&) = delete;

    bool open() const { return open_; }
    // The last read returned nothing because a signal ends the run, not because the debugger left.
    bool ended_by_signal() const { return ended_by_signal_; }
    void set_no_ack() { no_ack_ = true; }

    // The next packet's payload (binary escapes undone), or nullopt when the debugger left.
    // An interrupt byte seen here is reported as the packet "\x03". A packet longer than the
    // size the stub advertises is skipped unread and answered with an error.
    std::optional<std::string> read_packet() {
        for (;;) {
            auto c = read_byte(true);
            if (!c) return std::nullopt;
            auto frame = framer_.take(*c);
            if (!frame) continue;
            switch (frame->kind) {
                case GdbFramer::Kind::Interrupt: return std::string(1, '\x03');
                case GdbFramer::Kind::Ack:
                case GdbFramer::Kind::Nack: continue;  // acknowledgements between packets
                case GdbFramer::Kind::Oversized:
                    if (!no_ack_) send_raw("+");
                    std::fprintf(stderr,
                                 "s3cev40-emu: the debugger sent a packet longer than the %zu bytes the stub "
                                 "takes; it is refused\n",
                                 kGdbPacketSize);
                    send_packet("E01");
                    continue;
                case GdbFramer::Kind::BadChecksum:
                    if (!no_ack_) {
                        send_raw("-");
                        continue;
                    }
                    return frame->payload;  // without acknowledgements the checksum is not checked
                case GdbFramer::Kind::Packet:
                    if (!no_ack_) send_raw("+");
                    return frame->payload;
            }
        }
    }

    void send_packet(const std::string& payload) {
        unsigned sum = 0;
        for (char c : payload) sum += static_cast<unsigned char>(c);
        std::string frame = "$" + payload + "#" + hex_byte(sum);
        for (int attempt = 0; attempt < 3 && open_; ++attempt) {
            send_raw(frame);
            if (no_ack_) return;
            for (;;) {
                auto c = read_byte(true);
                if (!c) return;
                if (*c == '+') return;
                if (*c == '-') break;
                if (*c == '$') {  // the debugger moved on without acknowledging
                    --at_;
                    return;
                }
            }
        }
    }

    // The last packet of the connection (the run is over): sent, and its acknowledgement, or the
    // debugger's closing its side, waited for a moment, so that the connection ends cleanly
    // (closed with the acknowledgement unread, it would be reset, and the packet lost with it).
    void send_last(const std::string& payload) {
        ending_ = nullptr;
        const bool acknowledged = !no_ack_;
        no_ack_ = true;  // the acknowledgement is looked for here, not waited for in send_packet
        send_packet(payload);
        ::shutdown(fd_, SHUT_WR);
        for (int waited = 0; acknowledged && open_ && waited < 10; ++waited) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) break;
        }
    }

    // While the processor runs: true if the debugger sent the interrupt byte. Never blocks.
    bool interrupt_requested() {
        for (;;) {
            auto c = read_byte(false);
            if (!c) return false;
            if (*c == 0x03) return true;
        }
    }

private:
    // Bytes come off the socket in blocks; what a block holds past the current packet waits here.
    std::optional<std::uint8_t> read_byte(bool block) {
        if (at_ < in_.size()) return static_cast<std::uint8_t>(in_[at_++]);
        if (!open_) return std::nullopt;
        // A blocking read waits in short polls: a signal that ends the run is seen within one,
        // whenever it came.
        for (;;) {
            if (block && ending_ && ending_()) {
                ended_by_signal_ = true;
                return std::nullopt;
            }
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, block ? 100 : 0);
            if (ready > 0) break;
            if (ready < 0 && errno != EINTR) {
                open_ = false;
                return std::nullopt;
            }
            if (!block && ready == 0) return std::nullopt;
        }
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) < 0 && errno == EINTR) {}
        if (n <= 0) {
            open_ = false;
            return std::nullopt;
        }
        in_.assign(buffer, static_cast<std::size_t>(n));
        at_ = 0;
        return static_cast<std::uint8_t>(in_[at_++]);
    }
    void send_raw(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) {
                open_ = false;
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    int fd_;
    std::function<bool()> ending_;
    bool open_ = true;
    bool ended_by_signal_ = false;
    bool no_ack_ = false;
    GdbFramer framer_;
    std::string in_;
    std::size_t at_ = 0;
};

GdbStub::GdbStub(Board& board, std::uint16_t port)
    : board_(&board), listener_(ListeningSocket::loopback(port, "--gdb " + std::to_string(port))) {
    history_.interrupted = [this] { return move_interrupted(); };
    attach(board);
}

// While the history runs the board for a long move: the debugger's Ctrl-C (looked for every
// few milliseconds), its leaving, or a signal that ends the run.
bool GdbStub::move_interrupted() {
    if (interrupted && interrupted()) return true;
    const long long t = now_ns();
    if (t < next_move_poll_ns_) return false;
    next_move_poll_ns_ = t + 10'000'000;
    return client_ && (client_->interrupt_requested() || !client_->open());
}

void GdbStub::detach() {
    if (board_) board_->cpu.debugger.disconnect();
    history_.detach();
    board_ = nullptr;
    breakpoints_.clear();  // they belong to the old board's processor
    watchpoints_.clear();
}

void GdbStub::attach(Board& board) {
    if (board_ == &board) board_->cpu.debugger.disconnect();
    else detach();
    board_ = &board;
    board_->cpu.debugger.connect([this](Cpu::DebugStop why) { on_stop(why); });
    history_.attach(board);
}

GdbStub::~GdbStub() {
    if (board_) board_->cpu.debugger.disconnect();
    client_.reset();
}

void GdbStub::wait_for_debugger() {
    std::fprintf(stderr,
                 "s3cev40-emu: waiting for the debugger on 127.0.0.1:%u "
                 "(gdb-multiarch build/image/kiosk.elf -ex 'target remote :%u')\n",
                 listener_.port(), listener_.port());
    std::fflush(stderr);
    while (!client_) {
        pollfd p{listener_.fd(), POLLIN, -1};
        if (::poll(&p, 1, -1) < 0 && interrupted && interrupted()) return;  // a signal woke the wait
        if (p.revents & POLLIN) accept_client();
    }
    history_.tick();
    serve("S05", false);
}

void GdbStub::accept_client() {
    int fd = listener_.accept_client();
    if (fd < 0) return;
    client_ = std::make_unique<GdbConnection>(fd, interrupted);
}

void GdbStub::drop_client() {
    client_.reset();
    // The run goes on from where it stood, not from the past the debugger looked at.
    if (history_.in_past()) history_.back_to_present();
    history_.clear();
    // A debugger that left must not leave the processor stopping where nobody looks.
    for (std::uint32_t address : std::vector<std::uint32_t>(breakpoints_.begin(), breakpoints_.end()))
        board_->cpu.remove_breakpoint(address);
    breakpoints_.clear();
    for (const Cpu::Watchpoint& w : std::vector<Cpu::Watchpoint>(watchpoints_)) board_->cpu.remove_watchpoint(w);
    watchpoints_.clear();
}

void GdbStub::run_ended(int status) {
    if (!client_) return;
    client_->send_last("W" + hex_byte(static_cast<unsigned>(status)));
    drop_client();
}

void GdbStub::on_stop(Cpu::DebugStop why) {
    if (interrupted && interrupted()) return;  // a signal ends the run: nobody is served any more
    if (history_.running()) {
        if (why == Cpu::DebugStop::Poll) history_.poll();
        else history_.stopped_while_running(why, stop_reply_for(why));
        return;
    }
    if (client_ && why == Cpu::DebugStop::Poll) history_.tick();
    if (why != Cpu::DebugStop::Poll) {
        if (client_) serve(stop_reply_for(why));
        return;
    }
    // Looking at the socket costs a system call: a few times per millisecond of wall time is
    // prompt enough for a person's Ctrl-C and costs the run nothing measurable.
    long long t = now_ns();
    if (t < next_poll_ns_) return;
    next_poll_ns_ = t + 200'000;
    if (!client_) {
        pollfd p{listener_.fd(), POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
            accept_client();
            history_.tick();
            if (client_) serve("S05", false);
        }
        return;
    }
    if (client_->interrupt_requested()) serve("S" + hex_byte(kSigInt));
    else if (!client_->open()) drop_client();
}

std::string GdbStub::stop_reply_for(Cpu::DebugStop why) const {
    switch (why) {
        case Cpu::DebugStop::Watchpoint:
            if (const auto& hit = board_->cpu.watch_hit()) {
                const Cpu::Watchpoint& w = hit->watchpoint;
                const char* kind = w.on_read && w.on_write ? "awatch" : w.on_write ? "watch" : "rwatch";
                char text[48];
                std::snprintf(text, sizeof text, "T%02x%s:%x;", kSigTrap, kind, hit->address);
                return text;
            }
            return "S" + hex_byte(kSigTrap);
        case Cpu::DebugStop::BusError: return "S" + hex_byte(kSigSegv);
        case Cpu::DebugStop::Breakpoint:
        case Cpu::DebugStop::Poll: break;
    }
    return "S" + hex_byte(kSigTrap);
}

void GdbStub::serve(std::string stop_reply, bool report) {
    last_stop_ = std::move(stop_reply);
    said_sdram_closed_ = false;
    if (report) client_->send_packet(last_stop_);  // a debugger that just connected asks with '?'
    for (;;) {
        auto packet = client_ ? client_->read_packet() : std::nullopt;
        if (!packet && client_ && client_->ended_by_signal()) return;  // the run ends, and tells the debugger so
        if (!packet) {
            drop_client();
            return;  // the debugger went away: the kiosk runs on
        }
        bool resume = false;
        auto reply = handle(*packet, resume);
        if (!client_) return;  // detached
        if (reply) client_->send_packet(*reply);
        if (resume) return;
    }
}

std::optional<std::string> GdbStub::handle(const std::string& p, bool& resume) {
    if (p.empty()) return "";
    const std::string args = p.substr(1);
    switch (p[0]) {
        case '\x03': return std::nullopt;  // already stopped
        case '?': return last_stop_;
        case 'g': return read_registers();
        case 'G': {
            // A CPSR with no processor mode in it is refused before any register is written.
            if (8 * kCpsr + 8 <= args.size())
                if (auto v = parse_hex_le(args.substr(8 * kCpsr, 8)); v && !processor_mode(*v)) return "E01";
            for (unsigned n = 0; n < kRegisterCount && 8 * n + 8 <= args.size(); ++n)
                if (auto v = parse_hex_le(args.substr(8 * n, 8))) write_register(n, *v);
            return "OK";
        }
        case 'p': {
            auto n = parse_hex(args);
            if (!n || *n >= kGdbAllRegisterCount) return "E01";
            auto v = read_register(*n);
            return v ? hex_word_le(*v) : "xxxxxxxx";
        }
        case 'P': {
            auto eq = args.find('=');
            auto n = parse_hex(args.substr(0, eq));
            auto v = eq == std::string::npos ? std::nullopt : parse_hex_le(args.substr(eq + 1));
            if (!n || !v || !write_register(*n, *v)) return "E01";
            return "OK";
        }
        case 'm': return read_memory(args);
        case 'M': return write_memory(args, false);
        case 'X': return write_memory(args, true);
        case 'c':
        case 's': {
            if (!args.empty())
                if (auto a = parse_hex(args)) board_->cpu.set_pc(*a);
            if (p[0] == 's') return last_stop_ = step();
            return go_on(resume);
        }
        case 'C':
        case 'S':  // with a signal, which the board has no use for
            if (p[0] == 'S') return last_stop_ = step();
            return go_on(resume);
        case 'b':
            // Reverse execution: one instruction back, or back to the last stop.
            if (args == "s") return last_stop_ = reply_for(history_.step_back());
            if (args == "c")
                return last_stop_ = reply_for(history_.continue_back(!breakpoints_.empty() || !watchpoints_.empty()));
            return "";
        case 'Z': return set_point(args, true);
        case 'z': return set_point(args, false);
        case 'k': client_.reset(); throw Killed{};
        case 'D':
            client_->send_packet("OK");
            drop_client();
            resume = true;
            return std::nullopt;
        case 'H': return "OK";
        case 'T': return "OK";
        default: break;
    }
    if (p.rfind("qSupported", 0) == 0)
        // The protocol gives the size in hex: in decimal the debugger read 16384 as 0x16384.
        return "PacketSize=" + hex_number(kPacketSize) +
               ";qXfer:features:read+;qXfer:memory-map:read+;QStartNoAckMode+;hwbreak+;vContSupported+;ReverseStep+;"
               "ReverseContinue+";
    if (p == "QStartNoAckMode") {
        client_->send_packet("OK");
        client_->set_no_ack();
        return std::nullopt;
    }
    if (p == "vCont?") return "vCont;c;C;s;S";
    if (p.rfind("vCont;", 0) == 0) {
        // One thread: the first action is the processor's.
        char action = p.size() > 6 ? p[6] : 'c';
        if (action == 's' || action == 'S') return last_stop_ = step();
        return go_on(resume);
    }
    if (p.rfind("qRcmd,", 0) == 0) {
        std::string command;
        for (std::size_t i = 6; i + 1 < p.size(); i += 2) {
            const int hi = hex_digit(p[i]), lo = hex_digit(p[i + 1]);
            if (hi < 0 || lo < 0) return "E01";
            command += static_cast<char>(hi * 16 + lo);
        }
        return monitor(command, resume);
    }
    if (p.rfind("qXfer:features:read:", 0) == 0) {
        static const std::string xml = target_xml();
        return transfer(p.substr(20), "target.xml", xml);
    }
    if (p.rfind("qXfer:memory-map:read:", 0) == 0) return transfer(p.substr(22), "", memory_map());
    if (p == "qAttached") return "1";  // quitting the debugger detaches: the kiosk runs on
    if (p == "qC") return "QC1";
    if (p == "qfThreadInfo") return "m1";
    if (p == "qsThreadInfo") return "l";
    if (p.rfind("qSymbol", 0) == 0) return "OK";
    return "";  // not supported: the debugger falls back
}

// A document read in pieces: ANNEX:OFFSET,LENGTH.
std::string GdbStub::transfer(const std::string& args, const std::string& annex, const std::string& document) {
    auto colon = args.find(':');
    if (args.substr(0, colon) != annex) return "E00";
    std::uint32_t offset = 0, length = 0;
    if (colon == std::string::npos || !parse_range(args.substr(colon + 1), offset, length)) return "E01";
    if (offset >= document.size()) return "l";
    std::string chunk = document.substr(offset, length);
    return (offset + chunk.size() >= document.size() ? "l" : "m") + chunk;
}

// The board's memory as the debugger is to treat it: the flash as flash (the debugger then
// writes it only with flash commands, which this board, unable to program its flash, refuses),
// SDRAM and the internal SRAM as RAM, and the device space as memory that is not cached (the
// debugger reads a device register afresh each time): the special registers, and the devices on
// the external banks. Anywhere else the debugger does not go.
std::string GdbStub::memory_map() const {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE memory-map PUBLIC \"+//IDN gnu.org//DTD GDB Memory Map V1.0//EN\" "
        "\"http://sourceware.org/gdb/gdb-memory-map.dtd\">\n<memory-map>\n";
    auto region = [&xml](const char* type, const AddressRange& r, const char* properties = "") {
        char line[200];
        std::snprintf(line, sizeof line, "  <memory type=\"%s\" start=\"0x%x\" length=\"0x%x\">%s</memory>\n", type,
                      r.base, r.size, properties);
        xml += line;
    };
    // The flash's erase blocks do not matter to a board that does not program it: one block.
    char whole[80];
    std::snprintf(whole, sizeof whole, "<property name=\"blocksize\">0x%x</property>", kFlash.size);
    region("flash", kFlash, whole);
    region("ram", kSdram);
    region("ram", kInternalSram);
    region("ram", kSpecialRegisterSpace);
    for (const Bus::Region& r : board_->bus.regions())
        if (!kSpecialRegisterSpace.holds(r.base, r.size)) region("ram", {r.base, r.size});
    return xml + "</memory-map>\n";
}

std::optional<std::uint32_t> GdbStub::read_register(unsigned n) const { return read_debugger_register(*board_, n); }

bool GdbStub::write_register(unsigned n, std::uint32_t value) {
    const std::optional<std::uint32_t> old = read_debugger_register(*board_, n);
    if (!write_debugger_register(*board_, n, value)) return false;
    if (old != value) { history_.register_written(n, value); }
    return true;
}

std::string GdbStub::read_registers() const {
    std::string s;
    for (unsigned n = 0; n < kRegisterCount; ++n) {
        auto v = read_register(n);
        s += v ? hex_word_le(*v) : "xxxxxxxx";
    }
    return s;
}

// Memory is the flash, SDRAM and the internal SRAM, read as it is; a device register is read as the
// firmware would read it now but without the read's effects (no FIFO pops, nothing cleared), so
// that a debugger's look never changes the board. A read that reaches where no register is ends
// there: the debugger gets the bytes before it, or an error for the first.
// The probe reaches memory through the processor's bus, SDRAM only once the memory controller
// has set it up: before that an access is answered with an error, as a load script that writes
// SDRAM before setting up the controller would fail on the board. It is the debugger's access,
// not the firmware's: no refusal is counted or reported as the board's. The debugger reads
// around the reset vector as it sets a breakpoint, and says itself that it cannot; a write
// refused gets one line saying why (once while the processor is held), since the debugger only
// says that it failed.
bool GdbStub::sdram_closed(std::uint32_t address, std::uint32_t length, bool write) {
    if (board_->cpu.sdram_open() || !kSdram.holds(address, length)) return false;
    if (write && !said_sdram_closed_)
        std::fprintf(stderr,
                     "s3cev40-emu: the debugger's write to SDRAM at 0x%08X is refused: the memory controller "
                     "has not set SDRAM up yet (load.gdb sets it up first)\n",
                     address);
    said_sdram_closed_ = said_sdram_closed_ || write;
    return true;
}

std::string GdbStub::read_memory(const std::string& args) {
    std::uint32_t address = 0, length = 0;
    if (!parse_range(args, address, length) || length > kPacketSize / 2) return "E01";
    if (length == 0) return "OK";  // nothing asked, nothing failed: an empty reply would say "unsupported"
    if (sdram_closed(address, length, false)) return "E14";
    if (const std::uint8_t* bytes = board_->cpu.memory_view(address, length)) {
        std::string s;
        for (std::uint32_t i = 0; i < length; ++i) s += hex_byte(bytes[i]);
        return s;
    }
    std::string s;
    for (std::uint32_t i = 0; i < length; ++i) {
        std::optional<std::uint8_t> byte = board_->bus.peek_byte(address + i);
        if (!byte) break;
        s += hex_byte(*byte);
    }
    return s.empty() ? "E14" : s;
}

std::string GdbStub::write_memory(const std::string& args, bool binary) {
    auto colon = args.find(':');
    std::uint32_t address = 0, length = 0;
    if (colon == std::string::npos || !parse_range(args.substr(0, colon), address, length)) return "E01";
    std::string data = args.substr(colon + 1);
    std::vector<std::uint8_t> bytes;
    if (binary) {
        bytes.assign(data.begin(), data.end());
    } else {
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            auto b = parse_hex(data.substr(i, 2));
            if (!b) return "E01";
            bytes.push_back(static_cast<std::uint8_t>(*b));
        }
    }
    if (bytes.size() != length) return "E01";
    if (length == 0) return "OK";
    if (sdram_closed(address, length, true)) return "E14";
    if (!write_debugger_memory(*board_, address, bytes)) return "E14";
    history_.memory_written(address, bytes);
    return "OK";
}

std::string GdbStub::set_point(const std::string& args, bool insert) {
    // TYPE,ADDR,KIND
    if (args.size() < 2 || args[1] != ',') return "E01";
    char type = args[0];
    std::uint32_t address = 0, length = 0;
    if (!parse_range(args.substr(2), address, length)) return "E01";
    Cpu& cpu = board_->cpu;
    if (type == '0' || type == '1') {
        if (insert) {
            cpu.add_breakpoint(address);
            breakpoints_.insert(address);
        } else {
            cpu.remove_breakpoint(address);
            breakpoints_.erase(address);
        }
        return "OK";
    }
    if (type == '2' || type == '3' || type == '4') {
        if (!cpu.host_pointer(address, length ? length : 1)) return "E01";  // only SDRAM is watched
        Cpu::Watchpoint w{address, length ? length : 1, type != '2', type != '3'};
        if (insert) {
            cpu.add_watchpoint(w);
            watchpoints_.push_back(w);
        } else {
            cpu.remove_watchpoint(w);
            std::erase(watchpoints_, w);
        }
        return "OK";
    }
    return "";
}

std::optional<std::string> GdbStub::go_on(bool& resume) {
    if (history_.in_past()) {
        const ExecutionHistory::Arrival a = history_.continue_forward();
        if (a.at != ExecutionHistory::Arrival::At::Present) return last_stop_ = reply_for(a);
        if (a.parted)
            say("the run lived again did not get to where the live run stands: it goes on from there; this is a "
                "fault of the emulator's, please report it\n");
    }
    resume = true;
    return std::nullopt;
}

// A step is a run to the next instruction, live or in the past: the instruction is lived as the
// run lives it, an interrupt or an event where it comes.
std::string GdbStub::step() { return reply_for(history_.step()); }

std::string GdbStub::reply_for(const ExecutionHistory::Arrival& a) const {
    using At = ExecutionHistory::Arrival::At;
    switch (a.at) {
        case At::Stop: return a.reply;
        case At::Oldest: return kHistoryBegins;
        case At::Interrupted: return "S" + hex_byte(kSigInt);
        case At::Target:
        case At::Present:
        case At::Ended: break;
    }
    return "S" + hex_byte(kSigTrap);
}

// Text for the debugger's console, in 'O' packets.
void GdbStub::say(const std::string& text) {
    std::string packet = "O";
    for (unsigned char c : text) packet += hex_byte(c);
    client_->send_packet(packet);
}

std::optional<std::string> GdbStub::monitor(const std::string& command, bool& resume) {
    std::istringstream in(command);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words == std::vector<std::string>{"reset"} || words == std::vector<std::string>{"reset", "halt"}) {
        if (!can_reset) {
            say("monitor reset: this run cannot start the board afresh while a script or the control socket drives "
                "it; use the script's `reset` (or run without --script/--control)\n");
            return "OK";
        }
        // The fresh board is made outside the processor's run; the answer waits for it.
        reset_ = words.size() == 2 ? Reset::Halt : Reset::Run;
        board_->request_stop();
        resume = true;
        return std::nullopt;
    }
    if (words.size() == 2 && words[0] == "regs") {
        const std::vector<RegisterView> views = block_registers(*board_, words[1]);
        if (views.empty()) {
            std::string known;
            for (std::string_view b : block_names(*board_)) known += " " + std::string(b);
            say("monitor regs: the board has no block \"" + words[1] + "\"; its blocks:" + known + "\n");
            return "OK";
        }
        for (const RegisterView& v : views) say(format_register(v) + "\n");
        return "OK";
    }
    if (words.size() == 2 && words[0] == "reg") {
        if (auto v = find_register(*board_, words[1])) say(format_register(*v) + "\n");
        else
            say("monitor reg: the board has no register \"" + words[1] +
                "\" (a name as in the manual: IISCON, ULCON0)\n");
        return "OK";
    }
    if (!words.empty() && (words[0] == "save-state" || words[0] == "load-state")) {
        const bool save = words[0] == "save-state";
        // The file is the rest of the line: a name may hold spaces.
        std::string file = command.substr(command.find(words[0]) + words[0].size());
        file.erase(0, file.find_first_not_of(" \t"));
        file.erase(file.find_last_not_of(" \t\r\n") + 1);
        if (file.empty()) {
            say("usage: monitor " + words[0] + " FILE\n");
            return "OK";
        }
        const auto& act = save ? save_state : load_state;
        if (!act) {
            say("monitor " + words[0] + ": this run keeps no snapshots\n");
            return "OK";
        }
        try {
            act(file);
        } catch (const std::exception& e) {
            say("monitor " + words[0] + ": " + e.what() + "\n");
            return "OK";
        }
        if (save) {
            say("save-state: the board as it stands is in " + file + "\n");
            return "OK";
        }
        // Another run from here on: its past is not this one's.
        history_.clear();
        history_.tick();
        last_stop_ = "S" + hex_byte(kSigTrap);
        char at[64];
        std::snprintf(at, sizeof at, "%.3f s", to_seconds(board_->now()));
        say("load-state: the board goes on from " + file + ", at " + at +
            " of virtual time (`maintenance flush register-cache` shows its registers)\n");
        return "OK";
    }
    say("monitor commands:\n"
        "  reset halt   a fresh board, the processor halted where it starts (the reset vector, or the\n"
        "               image's entry in a direct start)\n"
        "  reset        a fresh board that runs at once (continue or interrupt to follow it)\n"
        "  regs BLOCK   a block's registers by name with their fields, read without side effects (regs iis)\n"
        "  reg NAME     one register (reg IISCON)\n"
        "  save-state FILE   a snapshot of the board as it stands (as the script command save-state)\n"
        "  load-state FILE   the board goes on from a snapshot of the same image (as --load-state)\n");
    return "OK";
}

void GdbStub::reset_done() {
    const bool halt = reset_ == Reset::Halt;
    reset_ = Reset::None;
    if (!client_) return;
    const std::string from = board_->start() == Start::Reset ? "the reset vector" : "the image's entry";
    say(halt ? "reset: the processor halts at " + from + "\n" : "reset: the board runs from " + from + "\n");
    client_->send_packet("OK");
    if (halt) serve("S05", false);
}

}  // namespace emu

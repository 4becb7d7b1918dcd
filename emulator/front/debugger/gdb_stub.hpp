// A GDB remote stub on loopback for the emulated board: registers as the current mode sees
// them (with the ARM core target description), memory and the device registers (read without
// their side effects, written through the models), breakpoints, watchpoints on SDRAM, single
// step, continue and Ctrl-C; monitor commands as on a JTAG probe (`monitor help`). Virtual
// time stands still while the debugger holds the
// processor, so a debugging session never makes the firmware miss a deadline it would meet
// on the board.
//
//   s3cev40-emu --gdb 3333 &
//   gdb-multiarch build/image/kiosk.elf -ex 'target remote :3333'
#pragma once

#include "board/board.hpp"
#include "front/debugger/execution_history.hpp"
#include "front/host/listening_socket.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emu {

class GdbConnection;

class GdbStub {
public:
    // Listens on 127.0.0.1:port (0 picks a free port). Throws std::runtime_error with what to
    // do when the port cannot be had.
    GdbStub(Board& board, std::uint16_t port);
    ~GdbStub();
    GdbStub(const GdbStub&) = delete;
    GdbStub& operator=(const GdbStub&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    // Holds `board` from now on (a reset made a fresh one); breakpoints do not carry over.
    void attach(Board& board);
    // Lets the board go before a reset destroys it; attach gives the stub the fresh one.
    void detach();
    // Blocks until a debugger connects, then serves it until it lets the processor run; returns
    // without one once `interrupted` says so.
    void wait_for_debugger();
    std::function<bool()> interrupted;
    // Between slices of a run the stub drives itself (idle processor): looks for Ctrl-C and
    // for a debugger connecting.
    void poll() { on_stop(Cpu::DebugStop::Poll); }
    // The run is over: tells the debugger the program exited with `status`.
    void run_ended(int status);
    // `monitor reset` and `monitor reset halt` ask the run for a fresh board: it stops the
    // board, makes one and calls reset_done, which answers the debugger (and for a halt serves
    // it with the processor at the image's entry). Only a run that drives the board in slices
    // can (can_reset); under a script or the control socket the command says so.
    bool can_reset = false;
    // `monitor save-state FILE` and `monitor load-state FILE`: the run's snapshots, of the board
    // as it stands and onto it (a load makes another run: the history goes). Each throws
    // std::runtime_error saying why it cannot; unset, the command says the run has none.
    std::function<void(const std::string&file)> save_state, load_state;
    bool reset_requested() const { return reset_ != Reset::None; }
    void reset_done();

    // Thrown out of the run when the debugger kills the program ('k'); the run ends there.
    struct Killed {};

private:
    void on_stop(Cpu::DebugStop why);
    // Serves packets until the debugger resumes the processor (or detaches); `report` sends
    // the stop reply first, as the answer to the debugger's last resume.
    void serve(std::string stop_reply, bool report = true);
    // Reply to one packet, or nullopt when the processor is to run on.
    std::optional<std::string> handle(const std::string& packet, bool& resume);
    std::string stop_reply_for(Cpu::DebugStop why) const;
    std::string read_registers() const;
    std::optional<std::uint32_t> read_register(unsigned n) const;
    bool write_register(unsigned n, std::uint32_t value);
    std::string read_memory(const std::string& args);
    bool sdram_closed(std::uint32_t address, std::uint32_t length, bool write);
    std::string write_memory(const std::string& args, bool binary);
    std::string set_point(const std::string& args, bool insert);
    std::string step();
    std::string reply_for(const ExecutionHistory::Arrival& a) const;
    // 'c': the processor runs on, or while the debugger looks at the past, to the next stop
    // before the present (its reply) and from the present on live.
    std::optional<std::string> go_on(bool& resume);
    std::optional<std::string> monitor(const std::string& command, bool& resume);
    void say(const std::string& text);
    static std::string transfer(const std::string& args, const std::string& annex, const std::string& document);
    std::string memory_map() const;
    void accept_client();
    void drop_client();

    Board* board_;
    ListeningSocket listener_;
    std::unique_ptr<GdbConnection> client_;
    std::set<std::uint32_t> breakpoints_;  // the debugger's, removed when it leaves
    std::vector<Cpu::Watchpoint> watchpoints_;
    std::string last_stop_ = "S05";
    bool said_sdram_closed_ = false;  // since the debugger took hold of the processor
    enum class Reset { None, Run, Halt } reset_ = Reset::None;
    long long next_poll_ns_ = 0;
    bool move_interrupted();
    long long next_move_poll_ns_ = 0;
    ExecutionHistory history_;  // for reverse execution, while a debugger is attached
};

}  // namespace emu

// UART0 (and UART1, unused by the kiosk): 16-byte transmit and receive FIFOs, bytes leaving and
// arriving at the programmed baud rate in virtual time, FIFO status as UFSTAT reports it.
//
// Received bytes come from the host (a script, a terminal) into a line queue and enter the
// receive FIFO one frame time apart; a byte that finds the FIFO full is lost as an overrun,
// exactly what a real terminal typing into a busy board would see. Gated, the block shifts
// nothing: a byte on its way out waits where it was, one arriving is lost (nothing samples the
// line). A byte reaches the line only while the pins carry TxD and RxD (set_lines).
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/hook.hpp"
#include "core/scheduler.hpp"
#include "soc/clock_power.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace emu {

class Uart final : public Device {
public:
    static constexpr unsigned kFifoDepth = 16;

    // `channel` 0 or 1: UART0's registers are ULCON0, UCON0...; its clock is the processor's.
    Uart(unsigned channel, Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics);

    // What the line queue holds at most: a minute and a half of the line at 115200 baud. A
    // host terminal is read no faster than the line carries its bytes, so only text given
    // whole (a script's or a control client's `type`) comes near it.
    static constexpr std::size_t kLineQueueLimit = 1 << 20;
    // Bytes from the outside world, delivered at the line rate; what would pass the limit is
    // not taken. Returns how many bytes were taken.
    std::size_t send_to_board(const std::string& bytes);
    std::size_t line_queue() const { return incoming_.size(); }
    // Bytes received that the program has not yet read.
    std::size_t received_unread() const { return rx_fifo_.size(); }
    // A new party on the line: what the earlier one sent and the receiver has not yet taken in
    // is dropped.
    void drop_line_queue() {
        incoming_.clear();
        line_queue_dropped();
    }
    // Each drop, as it is made (a new console client, a script's drop-typed): for a recorder of
    // the run's inputs.
    Signal<> line_queue_dropped;
    // Whether the last byte the receiver took in ended a line (or none came yet): the program
    // then holds no part of a line.
    bool at_line_start() const { return last_received_ < 0 || last_received_ == '\n'; }
    // The bytes of every send_to_board that were taken, as they are given: for a recorder of
    // the run's inputs.
    Signal<const std::string&> sent_to_board;
    // Whether the port pins carry the UART's TxD and RxD, as the board's wiring finds them: a
    // byte shifted out with TxD cut reaches nothing, one arriving with RxD cut is lost.
    void set_lines(bool txd, bool rxd);
    // A byte has left the transmitter completely onto TxD: whatever is on the line listens.
    Signal<std::uint8_t> transmitted;

    std::uint64_t tx_bytes() const { return tx_bytes_; }
    std::uint64_t rx_bytes() const { return rx_bytes_; }
    std::uint64_t overruns() const { return overruns_; }
    double baud() const;

protected:
    std::uint32_t read_register(unsigned index, unsigned element, bool effects) override;
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;
    void clock_switched() override;

private:
    Time frame_time() const;
    void start_transmitter();
    void shift_out(Time duration);
    void byte_sent();
    void byte_arrives();
    void warn_once(bool& warned, const std::string& message);
    void schedule_receiver();
    bool fifo_mode() const;

    unsigned channel_;
    Scheduler& scheduler_;
    ClockPower& clock_;
    Diagnostics& diagnostics_;
    Event tx_done_;
    Event rx_next_;
    std::uint32_t uerstat_ = 0;
    std::deque<std::uint8_t> tx_fifo_, rx_fifo_;
    bool shifting_ = false;
    std::uint8_t shifting_byte_ = 0;  // the byte in the shift register while shifting_
    Time shift_left_ = 0;             // of the byte on its way out, while the clock is stopped
    bool txd_ = true, rxd_ = true;
    std::deque<std::uint8_t> incoming_;
    int last_received_ = -1;
    std::uint64_t tx_bytes_ = 0, rx_bytes_ = 0, overruns_ = 0;
    bool warned_baud_ = false, warned_full_ = false, warned_gated_rx_ = false, warned_cut_ = false;
};

}  // namespace emu

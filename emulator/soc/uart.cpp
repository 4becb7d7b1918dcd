/*
 * Models one serial channel at the pace of its line, with a separate path for each direction. A
 * byte written to UTXH waits in tx_fifo_, moves to shifting_byte_ and is handed to transmitted()
 * one frame time later. Bytes given to send_to_board() wait in incoming_ and reach rx_fifo_ one
 * frame apart, where URXH reads take them. Frame times come from ULCON, UBRDIV and mclk. A stopped
 * clock freezes the byte being sent, whereas bytes arriving meanwhile are lost.
 */
#include "uart.hpp"

#include <cmath>
#include <cstdio>

namespace emu {

namespace {

// clang-format off
constexpr Field kUlconFields[] = {
    {"WL", 0, 2, "word length: 5 + WL bits"}, {"STOP", 2, 1, "two stop bits"},
    {"PARITY", 3, 3, "0xx none, 100 odd, 101 even, 110 forced 1, 111 forced 0"}, {"IR", 6, 1, "infrared mode"},
};
// clang-format on
// clang-format off
constexpr Field kUconFields[] = {
    {"RX_MODE", 0, 2, "01 interrupt request or polling"}, {"TX_MODE", 2, 2, "01 interrupt request or polling"},
    {"BREAK", 4, 1}, {"LOOPBACK", 5, 1}, {"RX_ERROR_INT", 6, 1}, {"RX_TIMEOUT", 7, 1},
    {"RX_INT_TYPE", 8, 1}, {"TX_INT_TYPE", 9, 1},
};
// clang-format on
// clang-format off
constexpr Field kUfconFields[] = {
    {"FIFO_ENABLE", 0, 1}, {"RX_FIFO_RESET", 1, 1, "clears itself"}, {"TX_FIFO_RESET", 2, 1, "clears itself"},
    {"RX_TRIGGER", 4, 2}, {"TX_TRIGGER", 6, 2},
};
// clang-format on
constexpr Field kUmconFields[] = {{"RTS", 0, 1, "request to send"}, {"AFC", 4, 1, "automatic flow control"}};
// clang-format off
constexpr Field kUtrstatFields[] = {
    {"RX_READY", 0, 1, "receive data ready"}, {"TX_EMPTY", 1, 1, "transmit buffer empty"},
    {"TRANSMITTER_EMPTY", 2, 1, "nothing left to send"},
};
// clang-format on
constexpr Field kUerstatFields[] = {{"OVERRUN", 0, 1}, {"PARITY", 1, 1}, {"FRAME", 2, 1}, {"BREAK", 3, 1}};
// clang-format off
constexpr Field kUfstatFields[] = {
    {"RX_COUNT", 0, 4, "bytes in the receive FIFO (0 when full)"}, {"TX_COUNT", 4, 4, "bytes in the transmit FIFO"},
    {"RX_FULL", 8, 1}, {"TX_FULL", 9, 1},
};
// clang-format on
constexpr Field kUmstatFields[] = {{"CTS", 0, 1, "clear to send"}, {"DELTA_CTS", 4, 1}};
constexpr Field kDataFields[] = {{"DATA", 0, 8}};
constexpr Field kUbrdivFields[] = {{"UBRDIV", 0, 16, "baud rate = mclk / (16 x (UBRDIV + 1))"}};

// The data registers are byte registers the processor may also reach with a word access: the
// byte travels in bits 7..0 (the firmware writes and reads them as words). Every other register
// takes words only.
constexpr std::uint8_t kByteOrWord = kByte | kWord;
// clang-format off
constexpr Register kRegisters[] = {
    {.name = "ULCON", .offset = 0x00, .description = "Line control", .writable = 0x7F, .fields = kUlconFields},
    {.name = "UCON", .offset = 0x04, .description = "Control", .writable = 0x3FF, .fields = kUconFields},
    {.name = "UFCON", .offset = 0x08, .description = "FIFO control", .writable = 0xF7, .fields = kUfconFields},
    {.name = "UMCON", .offset = 0x0C, .description = "Modem control", .writable = 0x11, .fields = kUmconFields},
    {.name = "UTRSTAT", .offset = 0x10, .description = "Transmit and receive status", .reset = 0x6,
     .read_only = 0x7, .access = Access::ReadOnly, .storage = Storage::Model, .fields = kUtrstatFields},
    {.name = "UERSTAT", .offset = 0x14, .description = "Receive error status, cleared by reading", .read_only = 0xF,
     .access = Access::ReadOnly, .storage = Storage::Model, .read_effect = ReadEffect::Clears,
     .fields = kUerstatFields},
    {.name = "UFSTAT", .offset = 0x18, .description = "FIFO status", .read_only = 0x3FF, .access = Access::ReadOnly,
     .storage = Storage::Model, .fields = kUfstatFields},
    // Nothing drives nCTS on this board: clear to send reads inactive, and never changes.
    {.name = "UMSTAT", .offset = 0x1C, .description = "Modem status", .reset = 0x10, .read_only = 0x11,
     .access = Access::ReadOnly, .fields = kUmstatFields},
    {.name = "UTXH", .offset = 0x20, .description = "Transmit buffer: a written byte joins the transmit FIFO",
     .writable = 0xFF, .access = Access::WriteOnly, .widths = kByteOrWord, .storage = Storage::Model,
     .fields = kDataFields},
    {.name = "URXH", .offset = 0x24, .description = "Receive buffer: a read takes the oldest received byte",
     .read_only = 0xFF, .access = Access::ReadOnly, .widths = kByteOrWord, .storage = Storage::Model,
     .read_effect = ReadEffect::Pops, .fields = kDataFields},
    {.name = "UBRDIV", .offset = 0x28, .description = "Baud rate divisor", .writable = 0xFFFF, .fields = kUbrdivFields},
};
// clang-format on
constexpr unsigned ULCON = register_index(kRegisters, "ULCON"), UFCON = register_index(kRegisters, "UFCON"),
                   UTRSTAT = register_index(kRegisters, "UTRSTAT"), UERSTAT = register_index(kRegisters, "UERSTAT"),
                   UFSTAT = register_index(kRegisters, "UFSTAT"), UTXH = register_index(kRegisters, "UTXH"),
                   UBRDIV = register_index(kRegisters, "UBRDIV");
constexpr Field kWordLength = field(kUlconFields, "WL"), kTwoStopBits = field(kUlconFields, "STOP"),
                kParity = field(kUlconFields, "PARITY");
constexpr std::uint32_t kParityOn = 4;  // PARITY 1xx: a parity bit is sent
constexpr Field kFifoEnable = field(kUfconFields, "FIFO_ENABLE"), kRxFifoReset = field(kUfconFields, "RX_FIFO_RESET"),
                kTxFifoReset = field(kUfconFields, "TX_FIFO_RESET");
constexpr Field kRxReady = field(kUtrstatFields, "RX_READY"), kTxEmpty = field(kUtrstatFields, "TX_EMPTY"),
                kTransmitterEmpty = field(kUtrstatFields, "TRANSMITTER_EMPTY");
constexpr Field kOverrun = field(kUerstatFields, "OVERRUN");
constexpr Field kRxCount = field(kUfstatFields, "RX_COUNT"), kTxCount = field(kUfstatFields, "TX_COUNT"),
                kRxFull = field(kUfstatFields, "RX_FULL"), kTxFull = field(kUfstatFields, "TX_FULL");

}  // namespace

// Channel 0 is UART0 and any other number is UART1.
Uart::Uart(unsigned channel, Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics)
    : Device(channel == 0 ? "UART0" : "UART1", channel == 0 ? "UART0" : "UART1", kRegisters, diagnostics,
             channel == 0 ? "0" : "1"),
      channel_(channel),
      scheduler_(scheduler),
      clock_(clock),
      diagnostics_(diagnostics),
      tx_done_(scheduler),
      rx_next_(scheduler) {}

// With the FIFOs off, both queues are still used but hold a single byte.
bool Uart::fifo_mode() const { return kFifoEnable.is_set(value(UFCON)); }

// With an mclk of 29491200 Hz and UBRDIV 15 this gives 29491200 / (16 * 16) = 115200. The 1 keeps
// the divisor from being 0.
double Uart::baud() const { return static_cast<double>(clock_.mclk()) / (16.0 * (value(UBRDIV) + 1)); }

Time Uart::frame_time() const {
    // start bit, 5..8 data bits, optional parity, 1 or 2 stop bits; 16 clocks of the divider per bit
    const std::uint32_t ulcon = value(ULCON);
    // WL 3 with no parity and one stop bit gives 1 + 5 + 3 + 0 + 1 = 10 bits. Only the top bit of
    // PARITY matters here, since the other two choose the kind of parity and not the length.
    unsigned bits = 1 + 5 + kWordLength.get(ulcon) + ((kParity.get(ulcon) & kParityOn) ? 1 : 0) +
                    (kTwoStopBits.is_set(ulcon) ? 2 : 1);
    // Ten bits at UBRDIV 15 take 10 * 16 * 16 = 2560 mclk cycles. Callers ask when a frame is
    // scheduled, so a later change of divisor or format leaves a frame under way as it was.
    return static_cast<Time>(bits) * 16 * (value(UBRDIV) + 1) * ticks_per_cycle(clock_.mclk());
}

std::uint32_t Uart::read_register(unsigned index, unsigned, bool effects) {
    if (index == UTRSTAT) {
        // The status is worked out from the queues at each read, so no stored copy has to be kept
        // in step with them.
        std::uint32_t v = kRxReady.set(0, !rx_fifo_.empty());
        v = kTxEmpty.set(v, tx_fifo_.empty());
        // A byte leaves tx_fifo_ when its shifting begins, so TX_EMPTY can be set while the last
        // byte is still going out. Only TRANSMITTER_EMPTY says that the line is done.
        return kTransmitterEmpty.set(v, tx_fifo_.empty() && !shifting_);
    }
    if (index == UERSTAT) {
        std::uint32_t v = uerstat_;
        // Reading clears the errors for the firmware, while a read without effects leaves them for
        // it to find.
        if (effects) uerstat_ = 0;
        return v;
    }
    if (index == UFSTAT) {  // the counts read 0 and the full bit is set at 16 bytes
        std::uint32_t rx = static_cast<std::uint32_t>(rx_fifo_.size()),
                      tx = static_cast<std::uint32_t>(tx_fifo_.size());
        // The count fields are four bits wide and cannot show 16: 15 bytes read as count 15, and
        // 16 as count 0 with the full bit.
        return (rx >= kFifoDepth ? kRxFull.mask() : kRxCount.set(0, rx)) |
               (tx >= kFifoDepth ? kTxFull.mask() : kTxCount.set(0, tx));
    }
    // URXH
    if (rx_fifo_.empty()) return 0;
    // A read without effects sees the oldest byte but leaves it in the queue.
    std::uint8_t byte = rx_fifo_.front();
    if (effects) rx_fifo_.pop_front();
    return byte;
}

void Uart::write_register(unsigned index, unsigned, std::uint32_t value) {
    if (index == UFCON) {
        if (kRxFifoReset.is_set(value)) rx_fifo_.clear();  // the FIFO resets clear themselves
        // Only waiting bytes are dropped; one already in shifting_byte_ still goes out.
        if (kTxFifoReset.is_set(value)) tx_fifo_.clear();
        // Stored with both reset bits at 0, so firmware reading UFCON back sees the resets as
        // finished.
        set_value(UFCON, kTxFifoReset.set(kRxFifoReset.set(value, 0), 0));
    } else if (index == UTXH) {
        std::size_t depth = fifo_mode() ? kFifoDepth : 1;
        // A full queue keeps what it has and the new byte is the one dropped.
        if (tx_fifo_.size() < depth) tx_fifo_.push_back(static_cast<std::uint8_t>(value));
        else
            warn_once(warned_full_, std::string(name()) + ": UTXH written with the transmit " +
                                        (fifo_mode() ? "FIFO" : "buffer") +
                                        " full: the byte is lost (wait until UFSTAT shows room)");
        // On an idle transmitter the byte moves on at once, so even in one-byte mode a second byte
        // can be written while the first is being sent.
        start_transmitter();
    } else if (index == UBRDIV) {
        double rate = baud();
        // The margin of 3% lets through rates from 111744 to 118656 bit/s. baud() uses the stored
        // UBRDIV and not the value argument.
        if (!warned_baud_ && channel_ == 0 && std::fabs(rate - 115200.0) / 115200.0 > 0.03) {
            warned_baud_ = true;
            char text[120];
            std::snprintf(text, sizeof text, "%s set to %.0f bit/s: a 115200 bit/s terminal would not read it",
                          std::string(name()).c_str(), rate);
            diagnostics_.warn(text);
        }
    }
}

// The caller's flag limits a warning to once per kind and channel. The flags are part of the
// archived state.
void Uart::warn_once(bool& warned, const std::string& message) {
    if (warned) return;
    warned = true;
    diagnostics_.warn(message);
}

void Uart::start_transmitter() {
    // Does nothing while a byte is under way, nothing waits or the clock is stopped, so callers
    // may call it at any time without checking first.
    if (shifting_ || tx_fifo_.empty() || !clock_running()) return;
    shifting_byte_ = tx_fifo_.front();
    tx_fifo_.pop_front();
    shifting_ = true;
    shift_out(frame_time());
}

// Takes the duration as an argument because clock_switched() resumes a byte with only part of its
// frame left.
void Uart::shift_out(Time duration) {
    tx_done_.after(duration, [this] { byte_sent(); });
}

void Uart::byte_sent() {
    // Cleared before anything else, as start_transmitter() refuses to begin the next byte while
    // this is set.
    shifting_ = false;
    ++tx_bytes_;
    // The pin is looked at when the frame ends, not when it begins. A byte with no pin to leave by
    // still takes its time and is counted in tx_bytes_.
    if (txd_) transmitted(shifting_byte_);
    else
        warn_once(warned_cut_, std::string(name()) +
                                   " sent a byte with its TxD pin not set to that function: "
                                   "it reaches no terminal");
    start_transmitter();
}

void Uart::clock_switched() {
    if (!clock_running()) {
        if (tx_done_.pending()) {
            // Keeps the rest of the frame: stopped 30 ticks into a frame of 100, the byte needs 70
            // more when the clock returns. A second call with the clock still off finds no event
            // pending and leaves this value alone.
            shift_left_ = tx_done_.when() - scheduler_.now();
            tx_done_.cancel();
        }
        return;
    }
    // A byte shifting with no event pending is one that was frozen, so it resumes. Otherwise bytes
    // written while the clock was off may be waiting to start.
    if (shifting_ && !tx_done_.pending()) shift_out(shift_left_);
    else start_transmitter();
}

// Nothing is rescheduled here, because byte_sent() and byte_arrives() consult the pins when a byte
// completes.
void Uart::set_lines(bool txd, bool rxd) {
    txd_ = txd;
    rxd_ = rxd;
}

std::size_t Uart::send_to_board(const std::string& bytes) {
    // The inner min keeps the unsigned subtraction from wrapping. With room for three bytes and
    // five offered, three are taken, and the caller learns from the result that two remain.
    const std::size_t taken = std::min(bytes.size(), kLineQueueLimit - std::min(kLineQueueLimit, incoming_.size()));
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    // Reports only the bytes accepted, and stays silent when there are none.
    if (taken) sent_to_board(bytes.substr(0, taken));
    schedule_receiver();
    return taken;
}

void Uart::schedule_receiver() {
    // At most one arrival is pending, so bytes added during a transfer queue behind it and do not
    // shorten its frame.
    if (rx_next_.pending() || incoming_.empty()) return;
    // The sender is taken to run at this UART's own rate and format, so no framing or parity
    // errors arise from a mismatch.
    rx_next_.after(frame_time(), [this] { byte_arrives(); });
}

void Uart::byte_arrives() {
    if (incoming_.empty()) return;  // a new party on the line dropped what was under way
    std::uint8_t byte = incoming_.front();
    incoming_.pop_front();
    std::size_t depth = fifo_mode() ? kFifoDepth : 1;
    // Recorded before the checks below, so it also covers a byte that is then lost.
    last_received_ = byte;
    if (!rxd_ || !clock_running()) {
        warn_once(warned_gated_rx_,
                  std::string(name()) + " received a byte " +
                      (rxd_ ? "with its clock gated off" : "with its RxD pin not set to that function") +
                      ": nothing samples the line, the byte is lost");
    } else if (rx_fifo_.size() < depth) {
        rx_fifo_.push_back(byte);
        ++rx_bytes_;
    } else {
        // On overrun the bytes already received stay and the new one is dropped. The error bit
        // remains until UERSTAT is read.
        ++overruns_;
        uerstat_ = kOverrun.set(uerstat_, 1);
    }
    // The line does not wait for the firmware: the next byte follows a frame later whether this
    // one was kept or lost.
    schedule_receiver();
}

void Uart::model_state(StateArchive& archive) {
    archive(uerstat_, tx_fifo_, rx_fifo_, shifting_, shifting_byte_, shift_left_, txd_, rxd_, incoming_, tx_bytes_,
            rx_bytes_, overruns_, last_received_, warned_baud_, warned_full_, warned_gated_rx_, warned_cut_);
    // These checks hold archived state to the limits the code keeps while running. The depth
    // tested is the full 16 in either mode, since bytes queued in FIFO mode remain after the FIFOs
    // are switched off.
    archive.check(tx_fifo_.size() <= kFifoDepth && rx_fifo_.size() <= kFifoDepth,
                  "a FIFO holding more than its 16 bytes");
    archive.check(incoming_.size() <= kLineQueueLimit, "more bytes on the way than the line holds");
    archive.check(last_received_ >= -1 && last_received_ <= 0xFF, "a last byte received that is no byte");
    archive.check((uerstat_ & ~0xFu) == 0, "error bits UERSTAT does not have");
    // Same callbacks as in shift_out() and schedule_receiver(), so a byte in flight in either
    // direction completes in the usual way.
    archive.event(tx_done_, [this] { byte_sent(); });
    archive.event(rx_next_, [this] { byte_arrives(); });
}

}  // namespace emu

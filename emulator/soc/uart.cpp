#include "uart.hpp"

#include <cmath>
#include <cstdio>

namespace emu {

Uart::Uart(std::string name, Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics)
    : name_(std::move(name)), scheduler_(scheduler), clock_(clock), diagnostics_(diagnostics),
      tx_done_(scheduler), rx_next_(scheduler) {}

double Uart::baud() const { return static_cast<double>(clock_.mclk()) / (16.0 * (ubrdiv_ + 1)); }

Time Uart::frame_time() const {
    // start bit, 5..8 data bits, optional parity, 1 or 2 stop bits; 16 clocks of the divider per bit
    unsigned bits = 1 + 5 + (ulcon_ & 3) + ((ulcon_ & 0x20) ? 1 : 0) + ((ulcon_ & 4) ? 2 : 1);
    return static_cast<Time>(bits) * 16 * (ubrdiv_ + 1) * ticks_per_cycle(clock_.mclk());
}

std::optional<std::uint32_t> Uart::read(std::uint32_t offset, unsigned) {
    switch (offset) {
        case 0x00: return ulcon_;
        case 0x04: return ucon_;
        case 0x08: return ufcon_;
        case 0x0C: return umcon_;
        case 0x10: {  // UTRSTAT: receive data ready, transmit buffer empty, transmitter empty
            std::uint32_t v = rx_fifo_.empty() ? 0 : 1;
            if (tx_fifo_.empty()) v |= 2;
            if (tx_fifo_.empty() && !shifting_) v |= 4;
            return v;
        }
        case 0x14: { std::uint32_t v = uerstat_; uerstat_ = 0; return v; }
        case 0x18: {  // UFSTAT: counts read 0 and the full bit is set at 16 bytes
            std::uint32_t rx = static_cast<std::uint32_t>(rx_fifo_.size()), tx = static_cast<std::uint32_t>(tx_fifo_.size());
            std::uint32_t v = (rx >= kFifoDepth ? 0x100 : rx) | (tx >= kFifoDepth ? 0x200 : tx << 4);
            return v;
        }
        case 0x1C: return 0x10;  // UMSTAT: CTS inactive, no change
        case 0x20: return 0;     // UTXH is write-only
        case 0x24: {
            if (rx_fifo_.empty()) return 0;
            std::uint8_t byte = rx_fifo_.front();
            rx_fifo_.pop_front();
            return byte;
        }
        case 0x28: return ubrdiv_;
        default: return std::nullopt;
    }
}

bool Uart::write(std::uint32_t offset, std::uint32_t value, unsigned) {
    switch (offset) {
        case 0x00: ulcon_ = value & 0x7F; return true;
        case 0x04: ucon_ = value & 0x3FF; return true;
        case 0x08:
            ufcon_ = value & 0xF7;
            if (value & 2) rx_fifo_.clear();  // FIFO resets clear themselves
            if (value & 4) tx_fifo_.clear();
            ufcon_ &= ~6u;
            return true;
        case 0x0C: umcon_ = value & 0x11; return true;
        case 0x20: {
            std::size_t depth = fifo_mode() ? kFifoDepth : 1;
            if (tx_fifo_.size() < depth) tx_fifo_.push_back(static_cast<std::uint8_t>(value));
            start_transmitter();
            return true;
        }
        case 0x28: {
            ubrdiv_ = value & 0xFFFF;
            double rate = baud();
            if (!warned_baud_ && name_ == "UART0" && std::fabs(rate - 115200.0) / 115200.0 > 0.03) {
                warned_baud_ = true;
                char text[120];
                std::snprintf(text, sizeof text, "%s set to %.0f bit/s: a 115200 bit/s terminal would not read it",
                              name_.c_str(), rate);
                diagnostics_.warn(text);
            }
            return true;
        }
        default: return false;
    }
}

void Uart::start_transmitter() {
    if (shifting_ || tx_fifo_.empty()) return;
    std::uint8_t byte = tx_fifo_.front();
    tx_fifo_.pop_front();
    shifting_ = true;
    tx_done_.after(frame_time(), [this, byte] {
        shifting_ = false;
        ++tx_bytes_;
        if (on_transmit) on_transmit(byte);
        start_transmitter();
    });
}

void Uart::send_to_board(const std::string& bytes) {
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
    schedule_receiver();
}

void Uart::schedule_receiver() {
    if (rx_next_.pending() || incoming_.empty()) return;
    rx_next_.after(frame_time(), [this] {
        std::uint8_t byte = incoming_.front();
        incoming_.pop_front();
        std::size_t depth = fifo_mode() ? kFifoDepth : 1;
        if (rx_fifo_.size() < depth) {
            rx_fifo_.push_back(byte);
            ++rx_bytes_;
        } else {
            ++overruns_;
            uerstat_ |= 1;
        }
        schedule_receiver();
    });
}

}  // namespace emu

#include "iis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace emu {
namespace {

constexpr std::uint32_t kConEnable = 1u << 0, kConPrescaler = 1u << 1, kConIdleCommands = 3u << 2,
                        kConRxDma = 1u << 4, kConTxDma = 1u << 5;
constexpr std::uint32_t kModSerialClock = 3u, kModCodecClock384 = 1u << 2, kMod16Bit = 1u << 3,
                        kModMsbJustified = 1u << 4, kModPolarity = 1u << 5, kModReceive = 1u << 6,
                        kModTransmit = 1u << 7, kModSlave = 1u << 8;
constexpr std::uint32_t kFconRxFifo = 1u << 8, kFconTxFifo = 1u << 9, kFconRxDma = 1u << 10, kFconTxDma = 1u << 11;
constexpr unsigned kSerialClockFs[4] = {16, 32, 48, 0};

constexpr Field kIisconFields[] = {
    {"ENABLE", 0, 1}, {"PRESCALER", 1, 1, "prescaler enable"}, {"RX_IDLE", 2, 1, "receive channel idle command"},
    {"TX_IDLE", 3, 1, "transmit channel idle command"}, {"RX_DMA", 4, 1, "receive DMA request enable"},
    {"TX_DMA", 5, 1, "transmit DMA request enable"}, {"RX_READY", 6, 1}, {"TX_READY", 7, 1},
    {"LR_INDEX", 8, 1},
};
constexpr Field kIismodFields[] = {
    {"SERIAL_CLOCK", 0, 2, "bit clock: 00 16 fs, 01 32 fs, 10 48 fs"}, {"CODEC_CLOCK", 2, 1, "0 256 fs, 1 384 fs"},
    {"BITS", 3, 1, "1: 16 bits a channel"}, {"FORMAT", 4, 1, "0 IIS, 1 MSB-justified"},
    {"POLARITY", 5, 1, "0: left channel while IISLRCK is low"},
    {"TRANSFER", 6, 2, "00 none, 01 receive, 10 transmit, 11 both"}, {"SLAVE", 8, 1, "0 master"},
};
constexpr Field kIispsrFields[] = {{"PRESCALER_B", 0, 4, "CODECLK"}, {"PRESCALER_A", 4, 4, "the interface"}};
constexpr Field kIisfconFields[] = {
    {"RX_COUNT", 0, 4, "samples in the receive FIFO"}, {"TX_COUNT", 4, 4, "samples in the transmit FIFO"},
    {"RX_FIFO", 8, 1, "enable"}, {"TX_FIFO", 9, 1, "enable"}, {"RX_DMA", 10, 1, "DMA access"},
    {"TX_DMA", 11, 1, "DMA access"},
};
constexpr Field kIisfifFields[] = {{"SAMPLE", 0, 16}};

constexpr Register kRegisters[] = {
    {.name = "IISCON", .offset = 0x00, .description = "Control", .reset = 0x80, .writable = 0x3F, .read_only = 0x1C0,
     .storage = Storage::Model, .live = true, .fields = kIisconFields},
    {.name = "IISMOD", .offset = 0x04, .description = "Mode", .writable = 0x1FF, .storage = Storage::Model,
     .fields = kIismodFields},
    {.name = "IISPSR", .offset = 0x08, .description = "Prescalers", .writable = 0xFF, .storage = Storage::Model,
     .fields = kIispsrFields},
    {.name = "IISFCON", .offset = 0x0C, .description = "FIFO control and counts", .writable = 0xF00,
     .read_only = 0xFF, .storage = Storage::Model, .live = true, .fields = kIisfconFields},
    // The FIFO entry is a half-word register: the bridge DMA moves half-words, the firmware's
    // polled play loop writes words (the sample in bits 15..0).
    {.name = "IISFIF", .offset = 0x10, .description = "FIFO entry: a write queues a sample, a read takes one",
     .writable = 0xFFFF, .widths = kHalfWord | kWord, .storage = Storage::Model, .read_effect = ReadEffect::Pops,
     .fields = kIisfifFields},
};
constexpr unsigned IISCON = register_index(kRegisters, "IISCON"), IISMOD = register_index(kRegisters, "IISMOD"),
                   IISPSR = register_index(kRegisters, "IISPSR"), IISFCON = register_index(kRegisters, "IISFCON");

}  // namespace

IisInterface::IisInterface(Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics)
    : Device("IIS", "IIS", kRegisters, diagnostics), scheduler_(scheduler), clock_(clock), wake_(scheduler) {
    update_line();
}

void IisInterface::clock_changed() {
    sync();  // the frames so far left at the old rate
    update_line();
}

unsigned IisInterface::prescaler_divisor(unsigned value) {
    return value < 8 ? 2 * (value + 1) : 2 * (value - 8) + 1;
}

bool IisInterface::transmitting() const { return line_.running && (iismod_ & kModTransmit); }
bool IisInterface::receiving() const { return line_.running && (iismod_ & kModReceive) && (iisfcon_ & kFconRxFifo); }

bool IisInterface::tx_dma_request() const {
    return transmitting() && (iiscon_ & kConTxDma) && (iisfcon_ & kFconTxFifo) && (iisfcon_ & kFconTxDma) &&
           tx_.size() < kFifoDepth;
}

bool IisInterface::rx_dma_request() const {
    return receiving() && (iiscon_ & kConRxDma) && (iisfcon_ & kFconRxDma) && !rx_.empty();
}

void IisInterface::warn_once(const std::string& message) {
    if (warned_.insert(message).second) diagnostics().warn("IIS: " + message);
}

IisLine IisInterface::line_of_registers(std::vector<std::string>* warnings) const {
    const auto warn = [warnings](const std::string& text) { if (warnings) warnings->push_back(text); };
    const bool enabled = iiscon_ & kConEnable;
    const unsigned ratio = (iismod_ & kModCodecClock384) ? 384 : 256;
    const unsigned bits = (iismod_ & kMod16Bit) ? 16 : 8;
    const unsigned serial_fs = kSerialClockFs[iismod_ & kModSerialClock];
    const unsigned div_a = prescaler_divisor((iispsr_ >> 4) & 0xF), div_b = prescaler_divisor(iispsr_ & 0xF);
    const double mclk = static_cast<double>(clock_.mclk());

    IisLine l;
    l.fs_ratio = ratio;
    l.bits_per_channel = bits;
    l.msb_justified = iismod_ & kModMsbJustified;
    l.sampling_rate = mclk / div_a / ratio;
    l.codec_clock_hz = mclk / div_b;
    l.frame_period = ticks_per_cycle(clock_.mclk()) * div_a * ratio;
    bool valid = true;
    if (enabled) {
        if (!(iiscon_ & kConPrescaler)) {
            warn("IISCON enables the interface with its prescaler off: no clock reaches it, so no frame is sent "
                      "(set IISCON bit 1)");
            valid = false;
        }
        if (iismod_ & kModSlave) {
            warn("IISMOD selects slave mode, but the codec is a slave too: nothing drives IISLRCK and IISCLK, "
                      "so no frame is sent (clear IISMOD bit 8)");
            valid = false;
        }
        if (serial_fs == 0 || serial_fs < 2 * bits || ratio % serial_fs) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "IISMOD sets a serial bit clock (bits 1..0 = %u) that cannot carry two %u-bit channels "
                          "at a %u fs codec clock, so no frame is sent",
                          iismod_ & kModSerialClock, bits, ratio);
            warn(text);
            valid = false;
        }
        if (iiscon_ & kConIdleCommands) warn("IISCON's channel idle commands (bits 2 and 3) are not modelled");
    }
    l.running = enabled && valid && clock_running();
    return l;
}

void IisInterface::update_line() {
    std::vector<std::string> warnings;
    const IisLine l = line_of_registers(&warnings);
    for (const std::string& w : warnings) warn_once(w);
    if (l.running) sampling_rate_ = l.sampling_rate;

    const Time period = l.frame_period;
    if (l.running && (!line_.running || period != period_)) next_frame_ = scheduler_.now() + period;
    period_ = period;
    if (!(l == line_)) {
        line_ = l;
        line_changed(line_);
    }
    if (!transmitting() || !(iisfcon_ & kFconTxFifo)) end_dry_spell();  // the firmware ended the sound
    schedule();
}

void IisInterface::sync() {
    if (syncing_ || !line_.running) return;
    syncing_ = true;
    const Time now = scheduler_.now();
    while (next_frame_ <= now) {
        // With no pair to send and no receive FIFO to fill, every frame up to now is the same
        // silence: they go out in one step.
        if (tx_.size() < 2 && !(receiving() && rx_.size() < kFifoDepth)) {
            std::uint64_t count = (now - next_frame_) / period_ + 1;
            silent_frames(next_frame_, count);
            next_frame_ += count * period_;
            break;
        }
        frame(next_frame_);
        next_frame_ += period_;
    }
    syncing_ = false;
    schedule();
}

void IisInterface::send(Time first, AudioFrame frame, std::uint64_t count) {
    frames_out(first, frame, count);
}

void IisInterface::request_dma() {
    dma_request();
}

void IisInterface::frame(Time when) {
    if (transmitting() && tx_.size() >= 2) {
        AudioFrame f{static_cast<std::int16_t>(tx_[0]), static_cast<std::int16_t>(tx_[1])};
        tx_.pop_front();
        tx_.pop_front();
        // The codec takes the left channel while IISLRCK is low; the other polarity swaps them.
        if (iismod_ & kModPolarity) std::swap(f.left, f.right);
        ++frames_;
        last_data_frame_ = when;
        if (dry_frames_) [[unlikely]] end_gap();
        in_sound_ = true;
        send(when, f, 1);
        if (tx_.size() < 2 && tx_dma_request()) request_dma();
    } else {
        silent_frames(when, 1);
    }
    if (receiving()) {
        if (rx_.size() + 2 <= kFifoDepth) rx_.insert(rx_.end(), 2, 0);
        if (rx_.size() == kFifoDepth && rx_dma_request()) request_dma();
    }
}

void IisInterface::silent_frames(Time first, std::uint64_t count) {
    if (transmitting() && in_sound_) {
        if (!dry_frames_) {
            dry_since_ = first;
            ran_dry(first);
        }
        dry_frames_ += count;
    }
    send(first, AudioFrame{}, count);
}

// Off the per-frame path: a frame ends a gap once in a long while.
void IisInterface::end_gap() {
    ++gaps_;
    underrun_frames_ += dry_frames_;
    const std::uint64_t lacked = dry_frames_;
    dry_frames_ = 0;
    gap_ended(dry_since_, lacked);
}

void IisInterface::end_dry_spell() {
    in_sound_ = false;
    dry_frames_ = 0;
}

std::uint32_t IisInterface::status_flags() const {
    std::uint32_t flags = 0;
    if (tx_.size() < kFifoDepth) flags |= 1u << 7;
    if (!rx_.empty()) flags |= 1u << 6;
    // The frame under way began one period before the next; IISLRCK gives its second half to
    // the right channel (to the left one with the polarity inverted, which swaps the channels).
    if (line_.running && scheduler_.now() + period_ / 2 >= next_frame_) flags |= 1u << 8;
    return flags;
}

void IisInterface::schedule() {
    if (syncing_) return;
    Time want = kNever;
    if (transmitting() && tx_.size() >= 2)  // the frame that takes the last pair
        want = next_frame_ + (tx_.size() / 2 - 1) * period_;
    if (receiving() && (iiscon_ & kConRxDma) && (iisfcon_ & kFconRxDma) && rx_.size() < kFifoDepth) {
        std::size_t frames_to_full = (kFifoDepth - rx_.size() + 1) / 2;
        want = std::min(want, next_frame_ + (frames_to_full - 1) * period_);
    }
    if (want == kNever) {
        wake_.cancel();
        return;
    }
    // An earlier wake-up is harmless: it brings the FIFOs up to date and schedules again.
    if (wake_.pending() && wake_.when() <= want) return;
    wake_.at(want, [this] { sync(); });
}

std::uint32_t IisInterface::read_register(unsigned index, unsigned, bool effects) {
    switch (index) {
        case IISCON: sync(); return iiscon_ | status_flags();
        case IISMOD: return iismod_;
        case IISPSR: return iispsr_;
        case IISFCON:
            sync();
            return (iisfcon_ & 0xF00) | (static_cast<std::uint32_t>(tx_.size()) << 4) | static_cast<std::uint32_t>(rx_.size());
        default: {  // IISFIF
            sync();
            if (rx_.empty()) {
                if (effects)
                    warn_once("IISFIF read with the receive FIFO empty: the value is 0 (wait until IISFCON's receive "
                              "count shows data)");
                return 0;
            }
            std::uint16_t sample = rx_.front();
            if (!effects) return sample;
            rx_.pop_front();
            if (!syncing_) schedule();
            return sample;
        }
    }
}

std::uint32_t IisInterface::read_live(unsigned index, unsigned element, Time& holds_until) {
    const std::uint32_t value = read_register(index, element, true);
    if (index == IISCON) {  // the left/right index turns at each half frame, the FIFO flags at frames
        const Time half = next_frame_ - period_ / 2;
        holds_until = !line_.running ? kNever : scheduler_.now() < half ? half : next_frame_;
        return value;
    }
    holds_until = (transmitting() && tx_.size() >= 2) || (receiving() && rx_.size() < kFifoDepth) ? next_frame_ : kNever;
    return value;
}

void IisInterface::write_register(unsigned index, unsigned, std::uint32_t value) {
    sync();
    switch (index) {
        case IISCON: iiscon_ = value; break;
        case IISMOD: iismod_ = value; break;
        case IISPSR: iispsr_ = value; break;
        case IISFCON:
            iisfcon_ = value;
            if (!(iisfcon_ & kFconTxFifo)) tx_.clear();
            if (!(iisfcon_ & kFconRxFifo)) rx_.clear();
            break;
        default:  // IISFIF
            if (!(iisfcon_ & kFconTxFifo)) {
                warn_once("IISFIF written with the transmit FIFO disabled (IISFCON bit 9): the sample is lost");
            } else if (tx_.size() >= kFifoDepth) {
                ++tx_overflows_;
                warn_once("IISFIF written with the transmit FIFO full: the sample is lost (wait until IISFCON's "
                          "transmit count shows room)");
            } else {
                tx_.push_back(static_cast<std::uint16_t>(value));
                transmit_sample_taken();
                if (!syncing_) schedule();
            }
            return;
    }
    update_line();
    if (tx_dma_request() || rx_dma_request()) request_dma();
}

void IisInterface::model_state(StateArchive& archive) {
    archive(iiscon_, iismod_, iispsr_, iisfcon_, tx_, rx_, line_, period_, sampling_rate_, next_frame_, syncing_,
            frames_, gaps_, underrun_frames_, tx_overflows_, last_data_frame_, in_sound_, dry_frames_, dry_since_, warned_);
    archive.check(tx_.size() <= kFifoDepth && rx_.size() <= kFifoDepth, "a FIFO holding more than its 8 samples");
    archive.check(!syncing_, "a snapshot taken while it was bringing its FIFOs up to date");
    archive.check(std::isfinite(sampling_rate_) && sampling_rate_ >= 0, "a sampling rate that is no rate");
    archive.event(wake_, [this] { sync(); });
}

void IisInterface::check_loaded(StateArchive& archive) const {
    archive.check(line_ == line_of_registers() && period_ == line_.frame_period,
                  "a line and frame period that its registers and the clock do not give");
    archive.check(!line_.running || (period_ > 0 && next_frame_ <= scheduler_.now() + period_),
                  "the next frame out of its period");
}

}  // namespace emu

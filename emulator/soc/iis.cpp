#include "iis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace emu {
namespace {

// clang-format off
constexpr Field kIisconFields[] = {
    {"ENABLE", 0, 1}, {"PRESCALER", 1, 1, "prescaler enable"}, {"RX_IDLE", 2, 1, "receive channel idle command"},
    {"TX_IDLE", 3, 1, "transmit channel idle command"}, {"RX_DMA", 4, 1, "receive DMA request enable"},
    {"TX_DMA", 5, 1, "transmit DMA request enable"}, {"RX_READY", 6, 1}, {"TX_READY", 7, 1},
    {"LR_INDEX", 8, 1},
};
// clang-format on
// clang-format off
constexpr Field kIismodFields[] = {
    {"SERIAL_CLOCK", 0, 2, "bit clock: 00 16 fs, 01 32 fs, 10 48 fs"}, {"CODEC_CLOCK", 2, 1, "0 256 fs, 1 384 fs"},
    {"BITS", 3, 1, "1: 16 bits a channel"}, {"FORMAT", 4, 1, "0 IIS, 1 MSB-justified"},
    {"POLARITY", 5, 1, "0: left channel while IISLRCK is low"},
    {"TRANSFER", 6, 2, "00 none, 01 receive, 10 transmit, 11 both"}, {"SLAVE", 8, 1, "0 master"},
};
// clang-format on
constexpr Field kIispsrFields[] = {{"PRESCALER_B", 0, 4, "CODECLK"}, {"PRESCALER_A", 4, 4, "the interface"}};
// clang-format off
constexpr Field kIisfconFields[] = {
    {"RX_COUNT", 0, 4, "samples in the receive FIFO"}, {"TX_COUNT", 4, 4, "samples in the transmit FIFO"},
    {"RX_FIFO", 8, 1, "enable"}, {"TX_FIFO", 9, 1, "enable"}, {"RX_DMA", 10, 1, "DMA access"},
    {"TX_DMA", 11, 1, "DMA access"},
};
// clang-format on
constexpr Field kIisfifFields[] = {{"SAMPLE", 0, 16}};

// clang-format off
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
// clang-format on
constexpr unsigned IISCON = register_index(kRegisters, "IISCON"), IISMOD = register_index(kRegisters, "IISMOD"),
                   IISPSR = register_index(kRegisters, "IISPSR"), IISFCON = register_index(kRegisters, "IISFCON");

constexpr Field kConEnable = field(kIisconFields, "ENABLE"), kConPrescaler = field(kIisconFields, "PRESCALER"),
                kConRxDma = field(kIisconFields, "RX_DMA"), kConTxDma = field(kIisconFields, "TX_DMA"),
                kConRxReady = field(kIisconFields, "RX_READY"), kConTxReady = field(kIisconFields, "TX_READY"),
                kConLrIndex = field(kIisconFields, "LR_INDEX");
constexpr std::uint32_t kConIdleCommands = fields_mask(kIisconFields, "RX_IDLE", "TX_IDLE");
constexpr Field kModSerialClock = field(kIismodFields, "SERIAL_CLOCK"),
                kModCodecClock = field(kIismodFields, "CODEC_CLOCK"), kModBits = field(kIismodFields, "BITS"),
                kModFormat = field(kIismodFields, "FORMAT"), kModPolarity = field(kIismodFields, "POLARITY"),
                kModTransfer = field(kIismodFields, "TRANSFER"), kModSlave = field(kIismodFields, "SLAVE");
constexpr std::uint32_t kTransferReceive = 1, kTransferTransmit = 2;  // TRANSFER's two bits
constexpr unsigned kSerialClockFs[4] = {16, 32, 48, 0};
constexpr Field kPrescalerA = field(kIispsrFields, "PRESCALER_A"), kPrescalerB = field(kIispsrFields, "PRESCALER_B");
constexpr Field kFconRxCount = field(kIisfconFields, "RX_COUNT"), kFconTxCount = field(kIisfconFields, "TX_COUNT"),
                kFconRxFifo = field(kIisfconFields, "RX_FIFO"), kFconTxFifo = field(kIisfconFields, "TX_FIFO"),
                kFconRxDma = field(kIisfconFields, "RX_DMA"), kFconTxDma = field(kIisfconFields, "TX_DMA");
constexpr std::uint32_t kFconControl = fields_mask(kIisfconFields, "RX_FIFO", "TX_DMA");

}  // namespace

IisInterface::IisInterface(Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics)
    : Device("IIS", "IIS", kRegisters, diagnostics), scheduler_(scheduler), clock_(clock), wake_(scheduler) {
    update_line();
}

void IisInterface::clock_changed() {
    sync();  // the frames so far left at the old rate
    update_line();
}

unsigned IisInterface::prescaler_divisor(unsigned value) { return value < 8 ? 2 * (value + 1) : 2 * (value - 8) + 1; }

bool IisInterface::transmitting() const { return line_.running && (kModTransfer.get(iismod_) & kTransferTransmit); }
bool IisInterface::receiving() const {
    return line_.running && (kModTransfer.get(iismod_) & kTransferReceive) && kFconRxFifo.is_set(iisfcon_);
}

bool IisInterface::tx_dma_request() const {
    return transmitting() && kConTxDma.is_set(iiscon_) && kFconTxFifo.is_set(iisfcon_) && kFconTxDma.is_set(iisfcon_) &&
           tx_.size() < kFifoDepth;
}

bool IisInterface::rx_dma_request() const {
    return receiving() && kConRxDma.is_set(iiscon_) && kFconRxDma.is_set(iisfcon_) && !rx_.empty();
}

void IisInterface::warn_once(const std::string& message) {
    if (warned_.insert(message).second) diagnostics().warn("IIS: " + message);
}

IisLine IisInterface::line_of_registers(std::vector<std::string>* warnings) const {
    const auto warn = [warnings](const std::string& text) {
        if (warnings) warnings->push_back(text);
    };
    const bool enabled = kConEnable.is_set(iiscon_);
    const unsigned ratio = kModCodecClock.is_set(iismod_) ? 384 : 256;
    const unsigned bits = kModBits.is_set(iismod_) ? 16 : 8;
    const unsigned serial_fs = kSerialClockFs[kModSerialClock.get(iismod_)];
    const unsigned div_a = prescaler_divisor(kPrescalerA.get(iispsr_)),
                   div_b = prescaler_divisor(kPrescalerB.get(iispsr_));
    const double mclk = static_cast<double>(clock_.mclk());

    IisLine l;
    l.fs_ratio = ratio;
    l.bits_per_channel = bits;
    l.msb_justified = kModFormat.is_set(iismod_);
    l.sampling_rate = mclk / div_a / ratio;
    l.codec_clock_hz = mclk / div_b;
    l.frame_period = ticks_per_cycle(clock_.mclk()) * div_a * ratio;
    bool valid = true;
    if (enabled) {
        if (!kConPrescaler.is_set(iiscon_)) {
            warn(
                "IISCON enables the interface with its prescaler off: no clock reaches it, so no frame is sent "
                "(set IISCON bit 1)");
            valid = false;
        }
        if (kModSlave.is_set(iismod_)) {
            warn(
                "IISMOD selects slave mode, but the codec is a slave too: nothing drives IISLRCK and IISCLK, "
                "so no frame is sent (clear IISMOD bit 8)");
            valid = false;
        }
        if (serial_fs == 0 || serial_fs < 2 * bits || ratio % serial_fs) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "IISMOD sets a serial bit clock (bits 1..0 = %u) that cannot carry two %u-bit channels "
                          "at a %u fs codec clock, so no frame is sent",
                          kModSerialClock.get(iismod_), bits, ratio);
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
    if (!transmitting() || !kFconTxFifo.is_set(iisfcon_)) end_dry_spell();  // the firmware ended the sound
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

void IisInterface::send(Time first, AudioFrame frame, std::uint64_t count) { frames_out(first, frame, count); }

void IisInterface::request_dma() { dma_request(); }

void IisInterface::frame(Time when) {
    if (transmitting() && tx_.size() >= 2) {
        AudioFrame f{static_cast<std::int16_t>(tx_[0]), static_cast<std::int16_t>(tx_[1])};
        tx_.pop_front();
        tx_.pop_front();
        // The codec takes the left channel while IISLRCK is low; the other polarity swaps them.
        if (kModPolarity.is_set(iismod_)) std::swap(f.left, f.right);
        ++frames_;
        last_data_frame_ = when;
        if (dry_frames_) [[unlikely]]
            end_gap();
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
    if (tx_.size() < kFifoDepth) flags = kConTxReady.set(flags, 1);
    if (!rx_.empty()) flags = kConRxReady.set(flags, 1);
    // The frame under way began one period before the next; IISLRCK gives its second half to
    // the right channel (to the left one with the polarity inverted, which swaps the channels).
    if (line_.running && scheduler_.now() + period_ / 2 >= next_frame_) flags = kConLrIndex.set(flags, 1);
    return flags;
}

void IisInterface::schedule() {
    if (syncing_) return;
    Time want = kNever;
    if (transmitting() && tx_.size() >= 2)  // the frame that takes the last pair
        want = next_frame_ + (tx_.size() / 2 - 1) * period_;
    if (receiving() && kConRxDma.is_set(iiscon_) && kFconRxDma.is_set(iisfcon_) && rx_.size() < kFifoDepth) {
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
        case IISFCON: {
            sync();
            const std::uint32_t control = iisfcon_ & kFconControl;
            return kFconRxCount.set(kFconTxCount.set(control, static_cast<std::uint32_t>(tx_.size())),
                                    static_cast<std::uint32_t>(rx_.size()));
        }
        default: {  // IISFIF
            sync();
            if (rx_.empty()) {
                if (effects)
                    warn_once(
                        "IISFIF read with the receive FIFO empty: the value is 0 (wait until IISFCON's receive "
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
    holds_until =
        (transmitting() && tx_.size() >= 2) || (receiving() && rx_.size() < kFifoDepth) ? next_frame_ : kNever;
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
            if (!kFconTxFifo.is_set(iisfcon_)) tx_.clear();
            if (!kFconRxFifo.is_set(iisfcon_)) rx_.clear();
            break;
        default:  // IISFIF
            if (!kFconTxFifo.is_set(iisfcon_)) {
                warn_once("IISFIF written with the transmit FIFO disabled (IISFCON bit 9): the sample is lost");
            } else if (tx_.size() >= kFifoDepth) {
                ++tx_overflows_;
                warn_once(
                    "IISFIF written with the transmit FIFO full: the sample is lost (wait until IISFCON's "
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
            frames_, gaps_, underrun_frames_, tx_overflows_, last_data_frame_, in_sound_, dry_frames_, dry_since_,
            warned_);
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

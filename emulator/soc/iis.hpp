// IIS interface: prescalers, codec clock and sampling rate, master mode, the serial format,
// the 8-sample transmit and receive FIFOs, and the DMA requests the bridge DMA answers.
//
// Frames leave at the sampling rate in virtual time, but nothing runs per frame: the FIFOs are
// brought up to date from the time whenever the firmware touches IISFCON or IISFIF (or an
// observer asks), and an event is scheduled only where something must happen at a time: the
// transmit FIFO running dry (the codec must see the last frames when they are due, and a DMA
// transfer refills it there) and the receive FIFO filling up under DMA.
//
// Model choices where the manual could not be read:
// - Prescaler value N divides by 2(N + 1) for N = 0..7 (7 divides by 16, confirmed) and by
//   2(N - 8) + 1 for N = 8..15. Prescaler A clocks the interface (IISLRCK = A's clock / 256
//   or 384), prescaler B makes CODECLK; with both equal the codec clock is locked to fs.
// - Under DMA the transmit FIFO asks for data once it has run empty, and the DMA then fills
//   all 8 places; the codec gets the same frames at the same times as with a request per free
//   place, and memory is still read less than one FIFO (4 frames) ahead of the sound.
// - A frame leaves only with a whole left/right pair in the FIFO; a lone sample waits.
// - Stopping the interface keeps what the FIFOs hold; disabling a FIFO in IISFCON empties it.
// - The receive side takes silence: no input is connected to the codec's ADC here.
// - IISCON's read-only flags: bit 7 (transmit FIFO ready) reads 1 while the transmit FIFO has
//   room for a sample, bit 6 (receive FIFO ready) while the receive FIFO holds one: the
//   conditions under which DMA requests are raised. Bit 8 (left/right index) reads 1 during the
//   half of the frame IISLRCK gives to the right channel, 0 in the left half and while the
//   line is stopped.
//
// A gap is the transmit FIFO running dry while the interface transmits: from the first frame
// that finds no pair after data has left, until data leaves again, however long that is. A
// spell that ends because the firmware stops transmitting (the interface disabled, transmit
// mode or the FIFO off, its clock gated) is the end of the sound, not a gap. Whether a gap is a
// stutter or the silence between two sounds depends on what the firmware was feeding, which the
// interface does not know (front/instruments/sound_gaps tells them apart).
#pragma once

#include "core/device.hpp"
#include "core/diagnostics.hpp"
#include "core/hook.hpp"
#include "core/scheduler.hpp"
#include "soc/clock_power.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emu {

struct AudioFrame {
    std::int16_t left = 0;
    std::int16_t right = 0;
    bool operator==(const AudioFrame&) const = default;
};

// What the interface drives towards the codec: the clocks and the format of the data line.
struct IisLine {
    bool running = false;       // frames are clocked out (interface on, master, clocked)
    double sampling_rate = 0;   // fs: frames per second on IISLRCK
    double codec_clock_hz = 0;  // CODECLK on PE8
    Time frame_period = 0;      // one frame on IISLRCK
    unsigned fs_ratio = 256;    // CODECLK as IISMOD declares it: 256 or 384 fs
    unsigned bits_per_channel = 16;
    bool msb_justified = false;  // IISMOD bit 4: 0 IIS format, 1 MSB-justified
    bool operator==(const IisLine&) const = default;
    template <class Archive>
    void state(Archive& a) {
        a(running, sampling_rate, codec_clock_hz, frame_period, fs_ratio, bits_per_channel, msb_justified);
    }
};

class IisInterface final : public Device {
public:
    static constexpr unsigned kFifoDepth = 8;

    IisInterface(Scheduler& scheduler, ClockPower& clock, Diagnostics& diagnostics);

    // Brings the FIFOs and the frames sent up to the present.
    void sync();
    // The interface's clocks follow the processor clock: the frames so far left at the old rate.
    void clock_changed();

    // Frames clocked out to the codec: `count` equal frames from `first`, one frame period
    // apart (a pair from the FIFO, or silence while it holds none).
    Hook<void(Time first, AudioFrame frame, std::uint64_t count)> frames_out{"the IIS interface's data line"};
    // The clocks or the format changed (the codec checks them against its own settings).
    Hook<void(const IisLine&)> line_changed{"the IIS interface's clock and format lines"};
    // A sample the transmit FIFO took from IISFIF (one lost to a full or disabled FIFO is not).
    Signal<> transmit_sample_taken;
    // A FIFO with DMA access asks for service; the DMA channel moves items until the request drops.
    Hook<void()> dma_request{"the IIS interface's DMA request"};
    bool tx_dma_request() const;  // the transmit FIFO has room and DMA feeds it
    bool rx_dma_request() const;  // the receive FIFO holds samples and DMA drains it

    const IisLine& line() const { return line_; }
    // The rate frames left at when the line last ran (0 before it ever ran).
    double sampling_rate() const { return sampling_rate_; }
    Time frame_period() const { return period_; }
    unsigned tx_count() const { return static_cast<unsigned>(tx_.size()); }
    unsigned rx_count() const { return static_cast<unsigned>(rx_.size()); }
    std::uint64_t frames() const { return frames_; }
    // When the last frame taken from the transmit FIFO's data left (as of the last sync), or
    // nullopt if none has: the firmware feeding the interface, whatever the samples are
    // (a pause is a recording of zeros, and it is fed all the same).
    std::optional<Time> last_data_frame() const { return last_data_frame_; }
    // A dry spell begins: its first frame, which found no pair after data had left. Told before
    // any sample taken after that frame.
    Signal<Time> ran_dry;
    // A dry spell that data ended: its first frame and the frames it lacked.
    Signal<Time, std::uint64_t> gap_ended;
    // Dry spells that data ended (see above), and the frames they lacked.
    std::uint64_t gaps() const { return gaps_; }
    std::uint64_t underrun_frames() const { return underrun_frames_; }
    std::uint64_t tx_overflows() const { return tx_overflows_; }

protected:
    std::uint32_t read_register(unsigned index, unsigned element, bool effects) override;
    void write_register(unsigned index, unsigned element, std::uint32_t value) override;
    void model_state(StateArchive& archive) override;
    void check_loaded(StateArchive& archive) const override;
    std::uint32_t state_layout() const override { return 2; }
    // IISFCON's counts hold until the next frame that moves a FIFO.
    std::uint32_t read_live(unsigned index, unsigned element, Time& holds_until) override;
    // Gated, the interface clocks nothing out: the frames so far left while it ran.
    void clock_switched() override { clock_changed(); }

private:
    static unsigned prescaler_divisor(unsigned value);
    void update_line();
    // The clocks and format the registers and the processor clock give; `warnings` gets what is
    // wrong with them.
    IisLine line_of_registers(std::vector<std::string>* warnings = nullptr) const;
    bool transmitting() const;
    bool receiving() const;
    void frame(Time when);
    void silent_frames(Time first, std::uint64_t count);
    void send(Time first, AudioFrame frame, std::uint64_t count);
    void request_dma();
    void end_dry_spell();
    [[gnu::noinline]] void end_gap();
    std::uint32_t status_flags() const;
    void schedule();
    void warn_once(const std::string& message);

    Scheduler& scheduler_;
    ClockPower& clock_;
    Event wake_;

    std::uint32_t iiscon_ = 0, iismod_ = 0, iispsr_ = 0, iisfcon_ = 0;
    std::deque<std::uint16_t> tx_, rx_;
    IisLine line_;
    Time period_ = 0;
    double sampling_rate_ = 0;
    Time next_frame_ = 0;  // when the next frame leaves, while the line runs
    bool syncing_ = false;

    std::uint64_t frames_ = 0, gaps_ = 0, underrun_frames_ = 0, tx_overflows_ = 0;
    std::optional<Time> last_data_frame_;
    bool in_sound_ = false;         // data has left since the firmware last stopped transmitting
    std::uint64_t dry_frames_ = 0;  // frames of the present dry spell
    Time dry_since_ = 0;            // its first frame
    std::set<std::string> warned_;
};

}  // namespace emu

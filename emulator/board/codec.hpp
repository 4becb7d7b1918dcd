// The UDA1341TS codec: its L3 bus decoded from the pins, its registers, and its audio output.
//
// L3: three lines the processor drives (the board wires them to PB4, PB5 and PA9). An address
// byte (L3MODE low) is 000101 and a type, 00 DATA0, 01 DATA1, 10 STATUS; a foreign address
// deselects the codec until the next address byte; the type holds for every data byte
// (L3MODE high) that follows. Bits go least significant first and are taken on the rising
// edge of L3CLOCK; a byte counts after its eighth bit.
//
// The timing minimums checked, in virtual time, are conservative figures: a typical L3 part
// allows a 500 ns clock period with 190 ns set-up and hold, and this codec caps L3CLOCK at
// 64 fs (1 MHz at 15,625 Hz), so each clock phase must last 500 ns and every set-up and hold
// of L3DATA and L3MODE around the clock edges 190 ns. Each violation is reported (the first
// of each kind as a warning) and counted.
//
// Output: each frame the IIS interface clocks in comes out at the same time, silent while the
// codec is in reset, its DAC is off or it is muted, and otherwise scaled by the volume: the
// attenuation code 0 leaves the samples unchanged, each step takes 1 dB more (this model's
// reading: the code table could not be read), and 63 is silence. The output gain switch adds
// 6 dB with saturation, the DAC polarity bit inverts. The settings are checked against the
// interface whenever either changes: system clock (256, 384 or 512 fs against CODECLK / fs),
// input format (IIS or MSB-justified, 16 bits per channel).
//
// Registers at power-on could not be read: this model starts with every register 0 (both
// converters off, 512 fs), so a firmware that plays before configuring the codec hears
// nothing. Reset brings the data-0 and extended registers back to 0 and silences the output.
#pragma once

#include "core/diagnostics.hpp"
#include "core/hook.hpp"
#include "core/scheduler.hpp"
#include "core/state.hpp"
#include "soc/iis.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace emu {

class Codec {
public:
    static constexpr std::uint8_t kAddress = 0x05;
    enum Type : std::uint8_t { kData0 = 0, kData1 = 1, kStatus = 2 };
    friend constexpr bool valid_in_state(Type t) { return t <= kStatus; }

    struct L3Timing {
        Time clock_high, clock_low, data_setup, data_hold, mode_setup, mode_hold;
    };
    static constexpr L3Timing kMinimum{500 * kTicksPerUs / 1000, 500 * kTicksPerUs / 1000, 190 * kTicksPerUs / 1000,
                                       190 * kTicksPerUs / 1000, 190 * kTicksPerUs / 1000, 190 * kTicksPerUs / 1000};

    // The register fields as last written.
    struct Settings {
        bool reset = false;
        unsigned system_clock = 0;  // SC: 00 512 fs, 01 384 fs, 10 256 fs
        unsigned input_format = 0;  // IF: 000 IIS, 001..011 LSB-justified 16/18/20, 100 MSB-justified...
        bool dc_filter = false;
        bool output_gain = false, input_gain = false, adc_inverted = false, dac_inverted = false;
        bool double_speed = false;
        bool adc_power = false, dac_power = false;
        unsigned volume = 0;  // attenuation code, 0 = 0 dB
        unsigned bass = 0, treble = 0;
        unsigned peak_position = 0, de_emphasis = 0, mode = 0;
        bool mute = false;
        std::array<std::uint8_t, 8> extended{};
        unsigned extended_address = 0;
        template <class Archive>
        void state(Archive& a) {
            a(reset, system_clock, input_format, dc_filter, output_gain, input_gain, adc_inverted, dac_inverted,
              double_speed, adc_power, dac_power, volume, bass, treble, peak_position, de_emphasis, mode, mute,
              extended, extended_address);
        }
    };

    struct L3Byte {
        bool address;  // L3MODE low
        std::uint8_t value;
        bool operator==(const L3Byte&) const = default;
        template <class Archive>
        void state(Archive& a) {
            a(address, value);
        }
    };
    static constexpr std::size_t kKeptBytes = 4096;

    Codec(Scheduler& scheduler, Diagnostics& diagnostics);

    // The L3 lines (L3MODE, L3CLOCK, L3DATA) as they stand at power-on, and whenever a port
    // write may have moved one of them.
    void power_on_l3(bool mode, bool clock, bool data);
    void l3_lines(bool mode, bool clock, bool data);
    // The digital audio interface: its clocks and format, and the frames it clocks in.
    void iis_line(const IisLine& line);
    void iis_frames(Time first, AudioFrame frame, std::uint64_t count);

    const Settings& settings() const { return settings_; }
    unsigned system_clock_fs() const;  // 512, 384, 256, or 0 for the unused code
    std::string format_name() const;
    double attenuation_db() const;  // infinity when silent

    // The bytes decoded from the pins, oldest first (the last kKeptBytes).
    const std::deque<L3Byte>& l3_bytes() const { return l3_bytes_; }
    std::uint64_t l3_byte_count() const { return l3_byte_count_; }
    std::uint64_t l3_timing_violations() const { return timing_violations_; }
    std::uint64_t setting_mismatches() const { return mismatches_; }

    // The audio as the codec outputs it: `count` equal frames from `first`, one frame period of
    // the interface apart. The listener hears it for as long as the Connection is kept.
    using OutputListener = std::function<void(Time first, AudioFrame frame, std::uint64_t count)>;
    Connection add_output_listener(OutputListener listener) { return output_.listen(std::move(listener)); }
    // While a debugger re-executes what was played already, the listeners hear nothing.
    void set_output_quiet(bool quiet) { output_.set_quiet(quiet); }
    // The interface's frame rate when it last ran (0 before it ever ran).
    double sampling_rate() const { return sampling_rate_; }
    // Time of the last frame with a non-zero sample, and whether there was one.
    bool has_sounded() const { return sounded_; }
    Time last_sound() const { return last_sound_; }

    // The codec's part of a snapshot (its output's listeners are the front's, not the board's).
    void state(StateArchive& archive);

private:
    void violation(const char* what, Time measured, Time minimum);
    void byte_received(bool address, std::uint8_t value);
    void status_byte(std::uint8_t value);
    void data0_byte(std::uint8_t value);
    void settings_changed();
    void check_line();
    AudioFrame process(AudioFrame in) const;
    static double gain_of(const Settings& settings);
    void warn_once(const std::string& message);

    Scheduler& scheduler_;
    Diagnostics& diagnostics_;
    IisLine line_;
    double sampling_rate_ = 0;

    // The L3 lines as last seen, and when each edge of interest happened.
    bool mode_ = true, clock_ = true, data_ = true;
    bool seen_fall_ = false, seen_rise_ = false, mode_setup_pending_ = false;
    Time fall_time_ = 0, rise_time_ = 0, data_time_ = 0, mode_time_ = 0;
    unsigned bits_ = 0;
    std::uint8_t shift_ = 0;
    bool selected_ = false;
    Type type_ = kData0;

    Settings settings_;
    double gain_ = 1.0;
    std::deque<L3Byte> l3_bytes_;
    std::uint64_t l3_byte_count_ = 0, timing_violations_ = 0, mismatches_ = 0;
    std::set<std::string> warned_;

    Signal<Time, AudioFrame, std::uint64_t> output_;
    bool sounded_ = false;
    Time last_sound_ = 0;
};

}  // namespace emu

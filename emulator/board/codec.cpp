#include "codec.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace emu {
namespace {

double nanoseconds(Time t) { return static_cast<double>(t) * 1e9 / static_cast<double>(kTicksPerSecond); }

std::int16_t saturate(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

}  // namespace

Codec::Codec(Scheduler& scheduler, Diagnostics& diagnostics) : scheduler_(scheduler), diagnostics_(diagnostics) {}

void Codec::power_on_l3(bool mode, bool clock, bool data) {
    mode_ = mode;
    clock_ = clock;
    data_ = data;
}

void Codec::iis_line(const IisLine& line) {
    line_ = line;
    if (line.running) sampling_rate_ = line.sampling_rate;
    check_line();
}

void Codec::warn_once(const std::string& message) {
    if (warned_.insert(message).second) diagnostics_.warn("codec: " + message);
}

void Codec::violation(const char* what, Time measured, Time minimum) {
    ++timing_violations_;
    char text[200];
    std::snprintf(text, sizeof text,
                  "L3 %s was %.0f ns; the codec needs at least %.0f ns (lengthen the L3 driver's delay; "
                  "further violations of this kind are only counted)",
                  what, nanoseconds(measured), nanoseconds(minimum));
    // One warning per kind: a too-short delay breaks every bit.
    if (warned_.insert(what).second) diagnostics_.warn(std::string("codec: ") + text);
}

void Codec::l3_lines(bool mode, bool clock, bool data) {
    const Time now = scheduler_.now();

    if (data != data_) {
        if (seen_rise_ && now - rise_time_ < kMinimum.data_hold)
            violation("data hold after the rising edge of L3CLOCK", now - rise_time_, kMinimum.data_hold);
        data_ = data;
        data_time_ = now;
    }
    if (mode != mode_) {
        if (seen_rise_ && now - rise_time_ < kMinimum.mode_hold)
            violation("mode hold after the last rising edge of L3CLOCK", now - rise_time_, kMinimum.mode_hold);
        if (bits_) {
            char text[160];
            std::snprintf(text, sizeof text, "L3MODE changed after %u bits of a byte: the codec drops the part byte",
                          bits_);
            warn_once(text);
        }
        bits_ = 0;
        shift_ = 0;
        mode_ = mode;
        mode_time_ = now;
        mode_setup_pending_ = true;
    }
    if (clock == clock_) return;
    clock_ = clock;
    if (!clock) {
        if (seen_rise_ && now - rise_time_ < kMinimum.clock_high)
            violation("clock high time", now - rise_time_, kMinimum.clock_high);
        fall_time_ = now;
        seen_fall_ = true;
        return;
    }
    if (seen_fall_ && now - fall_time_ < kMinimum.clock_low)
        violation("clock low time", now - fall_time_, kMinimum.clock_low);
    if (now - data_time_ < kMinimum.data_setup)
        violation("data set-up before the rising edge of L3CLOCK", now - data_time_, kMinimum.data_setup);
    // A change of L3MODE needs its set-up before the falling edge that begins the transfer after
    // it, and is judged when that transfer's first bit is taken: the lines dropping together
    // with no bit after them (the LEDs' port written whole, as the fatal-error blink writes it)
    // begin no transfer.
    if (mode_setup_pending_) {
        const Time setup = seen_fall_ && fall_time_ >= mode_time_ ? fall_time_ - mode_time_ : 0;
        if (setup < kMinimum.mode_setup)
            violation("mode set-up before the first falling edge of L3CLOCK", setup, kMinimum.mode_setup);
        mode_setup_pending_ = false;
    }
    shift_ = static_cast<std::uint8_t>(shift_ | (data_ ? 1u << bits_ : 0u));
    rise_time_ = now;
    seen_rise_ = true;
    if (++bits_ == 8) {
        std::uint8_t value = shift_;
        bits_ = 0;
        shift_ = 0;
        byte_received(!mode_, value);
    }
}

void Codec::byte_received(bool address, std::uint8_t value) {
    ++l3_byte_count_;
    l3_bytes_.push_back({address, value});
    if (l3_bytes_.size() > kKeptBytes) l3_bytes_.pop_front();
    if (address) {
        selected_ = (value >> 2) == kAddress;
        type_ = static_cast<Type>(value & 3);
        if (selected_ && (value & 3) == 3) warn_once("address byte 0x17: type 11 is not used by the codec");
        return;
    }
    if (!selected_) return;  // data for another device on the bus
    switch (type_) {
        case kStatus: status_byte(value); break;
        case kData0: data0_byte(value); break;
        case kData1: warn_once("DATA1 is the codec's peak-level read-back: bytes written to it are ignored"); break;
        default: break;
    }
}

void Codec::status_byte(std::uint8_t v) {
    Settings& s = settings_;
    if (!(v & 0x80)) {
        bool entering_reset = (v & 0x40) && !s.reset;
        s.reset = v & 0x40;
        s.system_clock = (v >> 4) & 3;
        s.input_format = (v >> 1) & 7;
        s.dc_filter = v & 1;
        if (entering_reset) {
            Settings cleared;
            s.volume = cleared.volume;
            s.bass = cleared.bass;
            s.treble = cleared.treble;
            s.peak_position = cleared.peak_position;
            s.de_emphasis = cleared.de_emphasis;
            s.mute = cleared.mute;
            s.mode = cleared.mode;
            s.extended = cleared.extended;
            s.extended_address = cleared.extended_address;
        }
    } else {
        s.output_gain = v & 0x40;
        s.input_gain = v & 0x20;
        s.adc_inverted = v & 0x10;
        s.dac_inverted = v & 0x08;
        s.double_speed = v & 0x04;
        s.adc_power = v & 0x02;
        s.dac_power = v & 0x01;
    }
    settings_changed();
}

void Codec::data0_byte(std::uint8_t v) {
    Settings& s = settings_;
    switch (v >> 6) {
        case 0: s.volume = v & 0x3F; break;
        case 1: s.bass = (v >> 2) & 0xF; s.treble = v & 3; break;
        case 2:
            s.peak_position = (v >> 5) & 1;
            s.de_emphasis = (v >> 3) & 3;
            s.mute = v & 4;
            s.mode = v & 3;
            break;
        default:
            if (v & 0x20) s.extended[s.extended_address] = v & 0x1F;
            else if (v & 0x18) {
                char text[120];
                std::snprintf(text, sizeof text, "data-0 byte 0x%02X is neither an extended address (110 00 aaa) "
                              "nor extended data (111 ddddd): ignored", v);
                warn_once(text);
            } else s.extended_address = v & 7;
            break;
    }
    settings_changed();
}

void Codec::settings_changed() {
    gain_ = gain_of(settings_);
    check_line();
}

double Codec::gain_of(const Settings& s) {
    double gain = s.volume >= 63 ? 0 : s.volume == 0 ? 1.0 : std::pow(10.0, -static_cast<double>(s.volume) / 20.0);
    if (s.output_gain) gain *= 2.0;
    return gain;
}

unsigned Codec::system_clock_fs() const {
    static constexpr unsigned kFs[4] = {512, 384, 256, 0};
    return kFs[settings_.system_clock & 3];
}

std::string Codec::format_name() const {
    static const char* const kNames[8] = {
        "IIS", "LSB-justified 16 bits", "LSB-justified 18 bits", "LSB-justified 20 bits", "MSB-justified",
        "LSB-justified 16 bits in, MSB-justified out", "LSB-justified 18 bits in, MSB-justified out",
        "LSB-justified 20 bits in, MSB-justified out"};
    return kNames[settings_.input_format & 7];
}

double Codec::attenuation_db() const {
    if (settings_.volume >= 63) return std::numeric_limits<double>::infinity();
    return static_cast<double>(settings_.volume);
}

void Codec::check_line() {
    const IisLine& line = line_;
    const Settings& s = settings_;
    if (!line.running || s.reset || !s.dac_power) return;  // nothing is being played
    auto mismatch = [this](const std::string& text) {
        if (warned_.count(text)) return;  // counted once, like its warning
        ++mismatches_;
        warn_once(text);
    };
    char text[300];
    const unsigned fs = system_clock_fs();
    const double actual = line.sampling_rate > 0 ? line.codec_clock_hz / line.sampling_rate : 0;
    if (fs == 0) {
        mismatch("status 0 sets the system clock code 11, which the codec does not use (10 is 256 fs)");
    } else if (std::fabs(actual - fs) > 0.5) {
        std::snprintf(text, sizeof text,
                      "set for a system clock of %u fs (status 0), but CODECLK is %.0f fs of the interface's sampling "
                      "rate (%.0f Hz at %.1f Hz): make the codec's setting match IISMOD and IISPSR",
                      fs, actual, line.codec_clock_hz, line.sampling_rate);
        mismatch(text);
    }
    const bool codec_iis = s.input_format == 0, codec_msb = s.input_format == 4;
    if (!(codec_iis && !line.msb_justified) && !(codec_msb && line.msb_justified)) {
        std::snprintf(text, sizeof text,
                      "expects %s data (status 0), but the interface sends %s: make the codec's input format match "
                      "IISMOD bit 4",
                      format_name().c_str(), line.msb_justified ? "MSB-justified" : "IIS");
        mismatch(text);
    }
    if (line.bits_per_channel != 16) {
        std::snprintf(text, sizeof text,
                      "the interface sends %u bits per channel, but the codec's input takes 16 (set IISMOD bit 3)",
                      line.bits_per_channel);
        mismatch(text);
    }
}

AudioFrame Codec::process(AudioFrame in) const {
    const Settings& s = settings_;
    if (s.reset || !s.dac_power || s.mute || gain_ == 0) return {};
    if (gain_ == 1.0 && !s.dac_inverted) return in;
    const double g = s.dac_inverted ? -gain_ : gain_;
    return {saturate(in.left * g), saturate(in.right * g)};
}

void Codec::iis_frames(Time first, AudioFrame frame, std::uint64_t count) {
    const AudioFrame out = process(frame);
    if (!(out == AudioFrame{})) {
        sounded_ = true;
        last_sound_ = first + (count - 1) * line_.frame_period;
    }
    output_(first, out, count);
}

void Codec::state(StateArchive& archive) {
    archive.section("codec", 1, [&] {
        archive(line_, sampling_rate_, mode_, clock_, data_, seen_fall_, seen_rise_, mode_setup_pending_, fall_time_,
                rise_time_, data_time_, mode_time_, bits_, shift_, selected_, type_, settings_, gain_, l3_bytes_,
                l3_byte_count_, timing_violations_, mismatches_, warned_, sounded_, last_sound_);
        const Settings& s = settings_;
        archive.check(s.system_clock <= 3 && s.input_format <= 7 && s.volume <= 0x3F && s.bass <= 0xF && s.treble <= 3 &&
                          s.peak_position <= 1 && s.de_emphasis <= 3 && s.mode <= 3 && s.extended_address <= 7,
                      "a register field wider than the codec's");
        for (std::uint8_t e : s.extended) archive.check(e <= 0x1F, "an extended register wider than its 5 bits");
        archive.check(gain_ == gain_of(s), "a gain its settings do not give");
        archive.check(bits_ < 8, "more bits of a byte than 8");
        archive.check(l3_bytes_.size() <= kKeptBytes && l3_byte_count_ >= l3_bytes_.size(),
                      "more L3 bytes kept than received, or than it keeps");
        archive.check(std::isfinite(sampling_rate_) && sampling_rate_ >= 0, "a sampling rate that is no rate");
    });
}

}  // namespace emu

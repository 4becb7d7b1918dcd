#include "codec.hpp"

#include "core/registers.hpp"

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

// The bytes the L3 bus carries, field by field. An address byte is the device's address and a
// type; a STATUS byte is one of two registers by its bit 7, a DATA0 byte one of four by its
// bits 7..6 (the last of them an extended address or extended data by bit 5).
constexpr Field kAddressFields[] = {{"TYPE", 0, 2, "00 DATA0, 01 DATA1, 10 STATUS"}, {"ADDRESS", 2, 6}};
// clang-format off
constexpr Field kStatusFields[] = {
    {"DC", 0, 1, "DC filter"},    {"IF", 1, 3, "input format"}, {"SC", 4, 2, "system clock: 00 512, 01 384, 10 256 fs"},
    {"RST", 6, 1, "reset"},       {"SELECT", 7, 1, "0 this register, 1 the second"},
};
// clang-format on
// clang-format off
constexpr Field kStatus2Fields[] = {
    {"PC_DAC", 0, 1, "DAC power"}, {"PC_ADC", 1, 1, "ADC power"},       {"DS", 2, 1, "double speed"},
    {"PDA", 3, 1, "DAC polarity"}, {"PAD", 4, 1, "ADC polarity"},       {"IGS", 5, 1, "input gain"},
    {"OGS", 6, 1, "output gain"},
};
// clang-format on
// clang-format off
constexpr Field kData0Fields[] = {
    {"VC", 0, 6, "volume: attenuation code"}, {"TR", 0, 2, "treble"},        {"BB", 2, 4, "bass boost"},
    {"M", 0, 2, "mode"},                      {"MT", 2, 1, "mute"},          {"DE", 3, 2, "de-emphasis"},
    {"PP", 5, 1, "peak position"},            {"EA", 0, 3, "extended address"}, {"ED", 0, 5, "extended data"},
    {"EXTENDED_DATA", 5, 1, "1 data, 0 an address"}, {"REGISTER", 6, 2, "00 volume, 01 bass and treble, 10 mode, 11 extended"},
};
// clang-format on
constexpr Field kType = field(kAddressFields, "TYPE"), kDeviceAddress = field(kAddressFields, "ADDRESS");
constexpr Field kDcFilter = field(kStatusFields, "DC"), kInputFormat = field(kStatusFields, "IF"),
                kSystemClock = field(kStatusFields, "SC"), kReset = field(kStatusFields, "RST"),
                kSecondStatus = field(kStatusFields, "SELECT");
constexpr Field kDacPower = field(kStatus2Fields, "PC_DAC"), kAdcPower = field(kStatus2Fields, "PC_ADC"),
                kDoubleSpeed = field(kStatus2Fields, "DS"), kDacInverted = field(kStatus2Fields, "PDA"),
                kAdcInverted = field(kStatus2Fields, "PAD"), kInputGain = field(kStatus2Fields, "IGS"),
                kOutputGain = field(kStatus2Fields, "OGS");
constexpr Field kVolume = field(kData0Fields, "VC"), kTreble = field(kData0Fields, "TR"),
                kBass = field(kData0Fields, "BB"), kMode = field(kData0Fields, "M"), kMute = field(kData0Fields, "MT"),
                kDeEmphasis = field(kData0Fields, "DE"), kPeakPosition = field(kData0Fields, "PP"),
                kExtendedAddress = field(kData0Fields, "EA"), kExtendedValue = field(kData0Fields, "ED"),
                kIsExtendedData = field(kData0Fields, "EXTENDED_DATA"),
                kData0Register = field(kData0Fields, "REGISTER");
// DATA0's extended address bytes are 110 00 aaa: bits 4..3 are 0.
constexpr std::uint32_t kExtendedAddressZeros = 0x18;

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
        selected_ = kDeviceAddress.get(value) == kAddress;
        type_ = static_cast<Type>(kType.get(value));
        if (selected_ && kType.get(value) == 3) warn_once("address byte 0x17: type 11 is not used by the codec");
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
    if (!kSecondStatus.is_set(v)) {
        bool entering_reset = kReset.is_set(v) && !s.reset;
        s.reset = kReset.is_set(v);
        s.system_clock = kSystemClock.get(v);
        s.input_format = kInputFormat.get(v);
        s.dc_filter = kDcFilter.is_set(v);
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
        s.output_gain = kOutputGain.is_set(v);
        s.input_gain = kInputGain.is_set(v);
        s.adc_inverted = kAdcInverted.is_set(v);
        s.dac_inverted = kDacInverted.is_set(v);
        s.double_speed = kDoubleSpeed.is_set(v);
        s.adc_power = kAdcPower.is_set(v);
        s.dac_power = kDacPower.is_set(v);
    }
    settings_changed();
}

void Codec::data0_byte(std::uint8_t v) {
    Settings& s = settings_;
    switch (kData0Register.get(v)) {
        case 0: s.volume = kVolume.get(v); break;
        case 1:
            s.bass = kBass.get(v);
            s.treble = kTreble.get(v);
            break;
        case 2:
            s.peak_position = kPeakPosition.get(v);
            s.de_emphasis = kDeEmphasis.get(v);
            s.mute = kMute.is_set(v);
            s.mode = kMode.get(v);
            break;
        default:
            if (kIsExtendedData.is_set(v))
                s.extended[s.extended_address] = static_cast<std::uint8_t>(kExtendedValue.get(v));
            else if (v & kExtendedAddressZeros) {
                char text[120];
                std::snprintf(text, sizeof text,
                              "data-0 byte 0x%02X is neither an extended address (110 00 aaa) "
                              "nor extended data (111 ddddd): ignored",
                              v);
                warn_once(text);
            } else s.extended_address = kExtendedAddress.get(v);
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
    static const char* const kNames[8] = {"IIS",
                                          "LSB-justified 16 bits",
                                          "LSB-justified 18 bits",
                                          "LSB-justified 20 bits",
                                          "MSB-justified",
                                          "LSB-justified 16 bits in, MSB-justified out",
                                          "LSB-justified 18 bits in, MSB-justified out",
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
        if (warned_.contains(text)) return;  // counted once, like its warning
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
        archive.check(s.system_clock <= 3 && s.input_format <= 7 && s.volume <= 0x3F && s.bass <= 0xF &&
                          s.treble <= 3 && s.peak_position <= 1 && s.de_emphasis <= 3 && s.mode <= 3 &&
                          s.extended_address <= 7,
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

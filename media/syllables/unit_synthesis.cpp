#include "unit_synthesis.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "bank_layout.hpp"
#include "conditioning.hpp"
#include "in_child.hpp"
#include "resampler.hpp"

namespace syllables {
namespace {

// Vowels spread 5.5 dB as espeak says them (o loud, u quiet); every unit is brought to one level
// on its vowel, and a lone consonant takes the gain of its carrier's vowel so that it keeps its
// natural level against the vowels.
constexpr double vowel_level_dbfs = -17.0;
constexpr double silence_dbfs = -50.0;
// A short fade-in keeps the bursts of p, t and k; the fade-out hides the cut into the carrier.
constexpr std::size_t fade_in_samples = sample_rate / 1000;
constexpr std::size_t fade_out_samples = 5 * sample_rate / 1000;

struct Pause {
    syllableId_t unit;
    unsigned milliseconds;
};
// Lengths that sound natural between words, at a comma and at a full stop.
constexpr Pause pauses[] = {{syllableId_t::espacio, 60}, {syllableId_t::coma, 200}, {syllableId_t::punto, 400}};

std::string mnemonic(char letter) {
    switch (letter) {
        case 'j': return "x";
        case ENYE: return "n^";
        case 'r': return "r";   // the tap
        case 'R': return "R2";  // the trill
        case 'x': return "ks";
        case 'y': return "J^";  // the ll sound; "l^" would be the lateral
        case 'z': return "T";   // Castilian z
        case 'H': return "tS";
        default: return std::string(1, letter);
    }
}

bool is_vowel(char letter) { return std::strchr("aeiou", letter) != nullptr && letter != '\0'; }

std::size_t phoneme_sample(const Utterance& utterance, std::size_t event) {
    return std::min(utterance.phonemes.at(event).sample, utterance.samples.size());
}

std::span<const float> between(const Utterance& utterance, std::size_t first_event, std::size_t end_event) {
    const std::size_t begin = phoneme_sample(utterance, first_event);
    const std::size_t end =
        end_event < utterance.phonemes.size() ? phoneme_sample(utterance, end_event) : utterance.samples.size();
    if (end <= begin) throw std::runtime_error("espeak-ng gave an empty phoneme");
    return std::span<const float>(utterance.samples).subspan(begin, end - begin);
}

// The last event named `name`.
std::size_t last_event(const Utterance& utterance, std::string_view name, std::string_view unit) {
    for (std::size_t k = utterance.phonemes.size(); k-- > 0;)
        if (utterance.phonemes[k].name == name) return k;
    throw std::runtime_error("espeak-ng said no \"" + std::string(name) + "\" in the unit " + std::string(unit));
}

std::vector<std::int16_t> conditioned(std::span<const float> sound, unsigned rate, double gain, std::string_view unit) {
    std::vector<float> samples = resample(sound, 1, rate, sample_rate);
    apply_gain(samples, gain);
    samples = trim_and_fade(samples, silence_dbfs, fade_in_samples, fade_out_samples);
    if (samples.empty()) throw std::runtime_error("espeak-ng gave silence for the unit " + std::string(unit));
    std::size_t clipped = 0;
    std::vector<std::int16_t> pcm = to_pcm16(samples, clipped);
    if (clipped > 0)
        throw std::runtime_error("the unit " + std::string(unit) + " clips in " + std::to_string(clipped) +
                                 " samples at the vowel level chosen; lower it");
    return pcm;
}

// A bare lone consonant comes out silent (b, d, g, r) or a few milliseconds long (m, n, ñ), so it
// is said between vowels and cut out from its first phoneme to the carrier's next consonant.
std::vector<std::int16_t> lone_consonant(EspeakVoice& voice, const Unit& unit) {
    const char letter = unit.spelling[0];
    const std::string_view carrier = letter == 't' ? "ka" : "ta";
    const Utterance said = voice.speak("'a" + mnemonic(letter) + " " + std::string(carrier));
    const std::size_t next_consonant = last_event(said, carrier.substr(0, 1), unit.name);
    if (next_consonant < 2) throw std::runtime_error("espeak-ng lost the consonant of " + std::string(unit.name));
    const double gain = gain_for(steady_rms(between(said, 0, 1)), vowel_level_dbfs);
    return conditioned(between(said, 1, next_consonant), said.rate, gain, unit.name);
}

std::vector<std::int16_t> syllable(EspeakVoice& voice, const Unit& unit) {
    const Utterance said = voice.speak(espeak_phonemes(unit.spelling));
    const std::size_t vowel = last_event(said, unit.spelling.substr(unit.spelling.size() - 1), unit.name);
    const double gain = gain_for(steady_rms(between(said, vowel, vowel + 1)), vowel_level_dbfs);
    return conditioned(said.samples, said.rate, gain, unit.name);
}

std::vector<std::uint8_t> to_bytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * sizeof(std::int16_t));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::vector<std::int16_t> from_bytes(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

}  // namespace

std::string espeak_phonemes(std::string_view spelling) {
    std::string phonemes;
    for (char letter : spelling) {
        if (is_vowel(letter)) phonemes += '\'';
        phonemes += mnemonic(letter);
    }
    return phonemes;
}

std::vector<std::int16_t> synthesise_unit(EspeakVoice& voice, std::size_t index) {
    const Unit& unit = units.at(index);
    for (const Pause& pause : pauses)
        if (static_cast<std::size_t>(pause.unit) == index)
            return std::vector<std::int16_t>(pause.milliseconds * sample_rate / 1000, 0);
    if (unit.spelling.size() == 1 && !is_vowel(unit.spelling[0])) return lone_consonant(voice, unit);
    return syllable(voice, unit);
}

std::vector<std::vector<std::int16_t>> synthesise_bank(const std::filesystem::path& espeak_data,
                                                       const std::function<void(std::size_t)>& progress) {
    EspeakVoice voice(espeak_data);
    std::vector<std::vector<std::int16_t>> bank;
    bank.reserve(unit_count);
    for (std::size_t n = 0; n < unit_count; ++n) {
        bank.push_back(from_bytes(run_in_child([&] { return to_bytes(synthesise_unit(voice, n)); })));
        progress(n);
    }
    return bank;
}

}  // namespace syllables

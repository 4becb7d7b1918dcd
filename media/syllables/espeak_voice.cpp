#include "espeak_voice.hpp"

#include <espeak-ng/speak_lib.h>

#include <cstring>
#include <stdexcept>

namespace syllables {
namespace {

// espeak-ng's synth callback type, which passes the samples as non-const.
int collect(short* wave, int count, espeak_EVENT* events) {  // NOLINT(readability-non-const-parameter)
    auto& utterance = *static_cast<Utterance*>(events->user_data);
    for (espeak_EVENT* event = events; event->type != espeakEVENT_LIST_TERMINATED; ++event) {
        if (event->type != espeakEVENT_PHONEME) continue;
        const char* name = event->id.string;
        utterance.phonemes.push_back(
            {std::string(name, strnlen(name, sizeof event->id.string)), static_cast<std::size_t>(event->sample)});
    }
    for (int k = 0; wave != nullptr && k < count; ++k) utterance.samples.push_back(wave[k] / 32768.0f);
    return 0;
}

}  // namespace

EspeakVoice::EspeakVoice(const std::filesystem::path& data_dir) {
    if (!std::filesystem::exists(data_dir / "phontab"))
        throw std::runtime_error(data_dir.string() +
                                 " is not an espeak-ng-data folder (it has no phontab): install espeak-ng-data "
                                 "or give the right folder with --espeak-data");
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, data_dir.c_str(),
                                       espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) throw std::runtime_error("libespeak-ng did not start with the data in " + data_dir.string());
    rate_ = static_cast<unsigned>(rate);
    espeak_SetSynthCallback(collect);
    if (espeak_SetVoiceByName("es") != EE_OK)
        throw std::runtime_error("libespeak-ng has no Spanish voice \"es\" in " + data_dir.string());
    // Monotone: without pitch movement the joins between units do not jump in pitch.
    espeak_SetParameter(espeakRANGE, 0, 0);
    espeak_SetParameter(espeakRATE, espeakRATE_NORMAL, 0);
}

EspeakVoice::~EspeakVoice() { espeak_Terminate(); }

Utterance EspeakVoice::speak(std::string_view phonemes) {
    const std::string input = "[[" + std::string(phonemes) + "]]";
    Utterance utterance;
    utterance.rate = rate_;
    const espeak_ERROR result = espeak_Synth(input.c_str(), input.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8 | espeakPHONEMES, nullptr, &utterance);
    if (result != EE_OK || espeak_Synchronize() != EE_OK)
        throw std::runtime_error("libespeak-ng could not speak " + input);
    return utterance;
}

}  // namespace syllables

// libespeak-ng's Spanish voice, speaking phoneme input in this process, with the position of
// every phoneme in the audio. libespeak-ng keeps state between utterances (its random numbers
// among it), so for reproducible audio speak one utterance per freshly forked process.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace syllables {

struct Phoneme {
    std::string name;    // espeak's mnemonic: "a", "tS", "R2"; "_" and "_:" for pauses
    std::size_t sample;  // where it begins in the utterance
};

struct Utterance {
    std::vector<float> samples;  // mono, full scale 1.0
    std::vector<Phoneme> phonemes;
    unsigned rate = 0;
};

class EspeakVoice {
public:
    // `data_dir` is the espeak-ng-data folder, passed explicitly so that $HOME/espeak-ng-data or
    // ESPEAK_DATA_PATH cannot swap the voice behind the build's back.
    explicit EspeakVoice(const std::filesystem::path& data_dir);
    ~EspeakVoice();
    EspeakVoice(const EspeakVoice&) = delete;
    EspeakVoice& operator=(const EspeakVoice&) = delete;

    // `phonemes` in espeak's mnemonics, without the [[ ]].
    Utterance speak(std::string_view phonemes);

private:
    unsigned rate_;
};

}  // namespace syllables

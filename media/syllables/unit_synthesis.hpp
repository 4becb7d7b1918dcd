// The default recordings of the bank, synthesised with espeak-ng's Spanish voice: every unit
// as the phonetic alphabet says it sounds, trimmed, at one loudness, mono at the board's rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "espeak_voice.hpp"

namespace syllables {

// espeak's phoneme input for a spelling in the phonetic alphabet, stressed on its vowel:
// "Ra" gives "R2'a", "Ho" gives "tS'o", "xi" gives "ks'i".
std::string espeak_phonemes(std::string_view spelling);

// Unit `index` of the inventory, mono at the board's rate, synthesised in this process.
// Pauses are silence.
std::vector<std::int16_t> synthesise_unit(EspeakVoice& voice, std::size_t index);

// All units, mono, each synthesised in a child process of its own so that the bank is the same
// on every run. `progress` is told the index of each unit once it is done.
std::vector<std::vector<std::int16_t>> synthesise_bank(const std::filesystem::path& espeak_data,
                                                       const std::function<void(std::size_t)>& progress);

}  // namespace syllables

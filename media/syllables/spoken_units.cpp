#include "spoken_units.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bank_layout.hpp"
#include "sintesisVoz_phases.h"

namespace {

std::vector<std::size_t>* played = nullptr;

}  // namespace

// The board's IIS driver plays the recording at `fileAddr`; here only its slot is noted.
extern "C" void iis_playwawFile(uint8* fileAddr) {
    const auto offset = reinterpret_cast<std::uintptr_t>(fileAddr) - syllables::bank_address;
    const std::size_t slot = offset / syllables::slot_size;
    if (played == nullptr || offset % syllables::slot_size != 0 || slot >= syllables::unit_count) {
        // The engine is built without exceptions: nothing can be thrown through it.
        std::fprintf(stderr, "the speech engine played %p, which is no slot of the syllable bank\n",
                     static_cast<void*>(fileAddr));
        std::abort();
    }
    played->push_back(slot);
}

namespace syllables {

std::vector<std::size_t> units_spoken(const std::string& latin1) {
    std::vector<std::size_t> units;
    played = &units;
    iis_textToSpeech(latin1.c_str());
    played = nullptr;
    return units;
}

std::vector<std::size_t> units_of_whole_text(const std::string& latin1) {
    // A digit, the longest rewrite, becomes six letters.
    std::string normalised(latin1.size() + 1, '\0'), phonetic(6 * latin1.size() + 1, '\0');
    faseMonolitera(latin1.c_str(), normalised.data(), static_cast<uint32>(normalised.size()));
    faseBilitera(normalised.c_str(), phonetic.data(), static_cast<uint32>(phonetic.size()));
    std::vector<std::size_t> units;
    const char* cursor = phonetic.c_str();
    for (;;) {
        auto id = static_cast<syllableId_t>(SYLLABLE_COUNT);
        if ((cursor = getSyllableId(cursor, &id)) == nullptr) return units;
        if (static_cast<std::size_t>(id) < SYLLABLE_COUNT) units.push_back(static_cast<std::size_t>(id));
    }
}

}  // namespace syllables

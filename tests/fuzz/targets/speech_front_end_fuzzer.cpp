// The speech engine's front end on arbitrary bytes: no access outside its buffers, every text
// normalised into the rewriting's alphabet and rewritten into the phonetic one, every unit an
// identifier of the bank, and what is spoken the first units of the whole text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "s3cev40.h"
#include "sintesisVoz_phases.h"

namespace {

std::vector<std::size_t> played;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "speech front end: %s\n", what);
    std::abort();
}

bool in_normalised_alphabet(char ch) {
    return ch == ' ' || ch == ',' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9') ||
           (ch >= 'a' && ch <= 'z' && ch != 'v') || ch == ENYE;
}

bool in_phonetic_alphabet(char ch) { return esPuntuacion(ch) || esVocal(ch) || esConsonante(ch); }

// The units of a phonetic text; every character must begin or continue one.
std::vector<std::size_t> units_of(const char* phonetic) {
    std::vector<std::size_t> units;
    const char* cursor = phonetic;
    for (;;) {
        auto id = static_cast<syllableId_t>(SYLLABLE_COUNT);
        const char* next = getSyllableId(cursor, &id);
        if (next == nullptr) return units;
        if (next <= cursor || next > cursor + 3) fail("a unit is not 1 to 3 characters long");
        if (static_cast<std::size_t>(id) >= SYLLABLE_COUNT) fail("a unit without an identifier of the bank");
        units.push_back(static_cast<std::size_t>(id));
        cursor = next;
    }
}

}  // namespace

extern "C" void iis_playwawFile(uint8* fileAddr) {
    const auto offset = reinterpret_cast<std::uintptr_t>(fileAddr) - SYLLABLE_BANK_BASE;
    if (offset % SYLLABLE_SLOT_SIZE != 0 || offset / SYLLABLE_SLOT_SIZE >= SYLLABLE_COUNT)
        fail("played an address that is no slot");
    played.push_back(offset / SYLLABLE_SLOT_SIZE);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);  // the engine stops at a NUL
    const std::size_t length = std::strlen(text.c_str());

    // Exactly TXT_MAXLEN bytes on the heap, so that a byte written past them is caught.
    std::vector<char> normalised(TXT_MAXLEN), phonetic(TXT_MAXLEN);
    faseMonolitera(text.c_str(), normalised.data(), TXT_MAXLEN);
    const std::size_t normalised_length = strnlen(normalised.data(), TXT_MAXLEN);
    if (normalised_length == TXT_MAXLEN) fail("the normalised text has no terminator");
    if (length < TXT_MAXLEN ? normalised_length != length : normalised_length > length)
        fail("the normalised text is not as long as its input");
    for (std::size_t k = 0; k < normalised_length; ++k)
        if (!in_normalised_alphabet(normalised[k])) fail("a normalised character outside its alphabet");

    faseBilitera(normalised.data(), phonetic.data(), TXT_MAXLEN);
    const std::size_t phonetic_length = strnlen(phonetic.data(), TXT_MAXLEN);
    if (phonetic_length == TXT_MAXLEN) fail("the phonetic text has no terminator");
    for (std::size_t k = 0; k < phonetic_length; ++k)
        if (!in_phonetic_alphabet(phonetic[k])) fail("a phonetic character outside the phonetic alphabet");
    const std::vector<std::size_t> units = units_of(phonetic.data());

    played.clear();
    iis_textToSpeech(text.c_str());
    if (played != units) fail("the pipeline played other units than its phases give");

    // With room for all of it, the whole text; what the kiosk speaks must be its beginning.
    std::vector<char> whole_normalised(length + 1), whole_phonetic(6 * length + 1);
    faseMonolitera(text.c_str(), whole_normalised.data(), static_cast<uint32>(whole_normalised.size()));
    faseBilitera(whole_normalised.data(), whole_phonetic.data(), static_cast<uint32>(whole_phonetic.size()));
    const std::vector<std::size_t> whole = units_of(whole_phonetic.data());
    if (units.size() > whole.size() || !std::equal(units.begin(), units.end(), whole.begin()))
        fail("what is spoken is not the beginning of the whole text");
    if (std::strlen(whole_phonetic.data()) < TXT_MAXLEN && length < TXT_MAXLEN && units != whole)
        fail("a text that fits is not spoken whole");
    return 0;
}

// Syllable segmentation: the phonetic text cut greedily, left to right, into the units of the
// inventory. No unit ends in a consonant, so a consonant that closes a Spanish syllable is a
// unit of its own ("kanto" is ka, n, to).
#include "sintesisVoz_phases.h"

namespace {

constexpr char VOWELS[] = "aeiou";
// In the order of the lone-consonant block, which the consonant-vowel block repeats.
constexpr char CONSONANTS[] =
    "bdfgjklmn"
    "\xF1"
    "prRstxyzH";
// Consonant and 'l' or 'r' in the order of the cluster block; dr was added after tr.
constexpr char CLUSTERS[][3] = {"bl", "br", "fl", "fr", "gl", "gr", "kl", "kr", "pl", "pr", "tr", "dr"};

constexpr uint32 VOWEL_COUNT = sizeof VOWELS - 1;
constexpr uint32 CONSONANT_COUNT = sizeof CONSONANTS - 1;
constexpr uint32 FIRST_LONE_CONSONANT = static_cast<uint32>(syllableId_t::b);
constexpr uint32 FIRST_CONSONANT_VOWEL = static_cast<uint32>(syllableId_t::ba);
constexpr uint32 FIRST_CLUSTER = static_cast<uint32>(syllableId_t::bla);

// The arithmetic below relies on the order of the inventory.
static_assert(FIRST_LONE_CONSONANT == VOWEL_COUNT && CONSONANT_COUNT == 19);
static_assert(FIRST_CONSONANT_VOWEL == FIRST_LONE_CONSONANT + CONSONANT_COUNT);
static_assert(FIRST_CLUSTER == FIRST_CONSONANT_VOWEL + CONSONANT_COUNT * VOWEL_COUNT);
static_assert(static_cast<uint32>(syllableId_t::dra) ==
              FIRST_CLUSTER + (sizeof CLUSTERS / sizeof CLUSTERS[0] - 1) * VOWEL_COUNT);
static_assert(static_cast<uint32>(syllableId_t::espacio) == static_cast<uint32>(syllableId_t::dru) + 1);

// Position of `ch` in the zero-terminated `set`, or -1; the terminator itself is never found.
int32 positionIn(const char *set, char ch) {
    for (int32 k = 0; set[k] != '\0'; ++k)
        if (set[k] == ch) return k;
    return -1;
}

int32 clusterPosition(char consonant, char liquid) {
    for (uint32 g = 0; g < sizeof CLUSTERS / sizeof CLUSTERS[0]; ++g)
        if (CLUSTERS[g][0] == consonant && CLUSTERS[g][1] == liquid) return static_cast<int32>(g);
    return -1;
}

uint32 vowelPosition(char vowel) { return static_cast<uint32>(positionIn(VOWELS, vowel)); }

syllableId_t unit(uint32 value) { return static_cast<syllableId_t>(value); }

}  // namespace

extern "C" {

boolean esPuntuacion(char ch) { return ch == ' ' || ch == ',' || ch == '.'; }

boolean esVocal(char ch) { return positionIn(VOWELS, ch) >= 0; }

boolean esConsonante(char ch) { return positionIn(CONSONANTS, ch) >= 0; }

boolean esBFGKP(char ch) { return positionIn("bfgkp", ch) >= 0; }

boolean esBDFGKPT(char ch) { return positionIn("bdfgkpt", ch) >= 0; }

const char *getSyllableId(const char *txt, syllableId_t *id) {
    const char ch = txt[0];
    if (ch == '\0') return NULL;
    if (esPuntuacion(ch)) {
        *id = ch == ' ' ? syllableId_t::espacio : ch == ',' ? syllableId_t::coma : syllableId_t::punto;
        return txt + 1;
    }
    if (esVocal(ch)) {
        *id = unit(vowelPosition(ch));
        return txt + 1;
    }
    if (!esConsonante(ch)) return txt + 1;

    const uint32 consonant = static_cast<uint32>(positionIn(CONSONANTS, ch));
    const char next = txt[1];
    if (esVocal(next)) {
        *id = unit(FIRST_CONSONANT_VOWEL + consonant * VOWEL_COUNT + vowelPosition(next));
        return txt + 2;
    }
    // The character after next is only read when the next one is a letter, never past the end.
    const boolean clusters = (next == 'l' && esBFGKP(ch)) || (next == 'r' && esBDFGKPT(ch));
    if (clusters && esVocal(txt[2])) {
        const uint32 group = static_cast<uint32>(clusterPosition(ch, next));
        *id = unit(FIRST_CLUSTER + group * VOWEL_COUNT + vowelPosition(txt[2]));
        return txt + 3;
    }
    *id = unit(FIRST_LONE_CONSONANT + consonant);
    return txt + 1;
}
}

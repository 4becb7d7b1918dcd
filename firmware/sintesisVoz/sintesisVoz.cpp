// The text-to-speech pipeline: normalise, rewrite phonetically, then cut one unit after another
// and play its recording from the syllable bank, in place.
#include "sintesisVoz.h"

#include "iis.h"
#include "s3cev40.h"
#include "sintesisVoz_phases.h"

namespace {

constexpr uint32 BANK_END = SYLLABLE_BANK_BASE + SYLLABLE_COUNT * SYLLABLE_SLOT_SIZE;
static_assert(SYLLABLE_COUNT == SYLLABLE_BANK_SLOTS, "one recording per slot of the loader's bank");
static_assert(BANK_END <= ISR_STARTADDRESS, "the bank never reaches the RAM vector slots");

// Marks a unit for which the segmentation wrote no identifier.
constexpr syllableId_t NO_UNIT = static_cast<syllableId_t>(SYLLABLE_COUNT);

}  // namespace

#define SYLLABLE_SLOT(name, spelling)                              \
    reinterpret_cast<const uint8 *>(static_cast<__UINTPTR_TYPE__>( \
        SYLLABLE_BANK_BASE + static_cast<uint32>(syllableId_t::name) * SYLLABLE_SLOT_SIZE)),

extern "C" {

const uint8 *const syllablesWavFile[SYLLABLE_COUNT] = {SYLLABLE_UNITS(SYLLABLE_SLOT)};

void iis_textToSpeech(const char *texto) {
    // About 4 KB of the caller's stack for the length of one text; nothing else holds them.
    char textoSimplificado[TXT_MAXLEN];
    char textoFonetico[TXT_MAXLEN];

    faseMonolitera(texto, textoSimplificado, TXT_MAXLEN);
    faseBilitera(textoSimplificado, textoFonetico, TXT_MAXLEN);

    const char *tp = textoFonetico;
    for (;;) {
        syllableId_t i = NO_UNIT;
        tp = getSyllableId(tp, &i);
        if (tp == NULL) return;
        // A character that begins no unit is skipped rather than played with the last unit.
        if (i == NO_UNIT) continue;
        // The driver takes a plain pointer but only reads the recording.
        iis_playwawFile(const_cast<uint8 *>(syllablesWavFile[static_cast<uint32>(i)]));
    }
}
}
#undef SYLLABLE_SLOT

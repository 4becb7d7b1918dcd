// The speech engine: speaks a Latin-1 text by playing, unit after unit, the recordings of the
// syllable bank that the loader places in SDRAM.
#ifndef SINTESISVOZ_H
#define SINTESISVOZ_H

#include "common_types.h"

// Size of every text buffer of the engine, and of the application's narration texts.
#define TXT_MAXLEN 2000

// Units of the syllable inventory, and so recordings in the bank.
#define SYLLABLE_COUNT 182

extern "C" {

// Speaks `texto` (zero-terminated ISO 8859-1, meant to be at most TXT_MAXLEN - 1 characters)
// and returns once the last unit has been handed to the audio interface. A longer text, or one
// whose phonetic form outgrows TXT_MAXLEN, is spoken up to the last whole unit that fits.
void iis_textToSpeech(const char *texto);

// Slot n of the syllable bank holds the recording of unit n.
extern const uint8 *const syllablesWavFile[SYLLABLE_COUNT];
}

#endif

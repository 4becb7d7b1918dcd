// Where the samples of a WAV recording lie in its slot of the syllable bank, as the kiosk plays
// them. Plain memory work with no register in sight, so it builds for the host too.
#ifndef WAV_LOCATE_H
#define WAV_LOCATE_H

#include "common_types.h"

struct WavSamples {
    uint32 offset;  // of the first sample, from the recording's first byte
    uint32 bytes;   // sample bytes to play
};

extern "C" {
// The samples that follow the first "data" tag of the recording at `file` whose length field
// also lies in its `room` bytes (the bytes up to the end of its slot), for that length or up to
// the end of the slot, whichever comes first. Nothing at or past file + room is read. FALSE,
// and `samples` untouched, when there is no such tag: the slot holds nothing to play.
boolean wav_locate(const uint8 *file, uint32 room, WavSamples *samples);
}

#endif

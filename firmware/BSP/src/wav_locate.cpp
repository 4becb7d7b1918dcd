// The recording's format chunk is not read: the bank holds 16-bit stereo at the interface's
// rate, and the packer checks that. Only the "data" tag and its length are trusted, and the
// length only as far as the slot goes.
#include "wav_locate.h"

namespace {

constexpr uint32 TAG_AND_LENGTH = 8;

uint32 le32(const uint8 *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32>(p[3]) << 24); }

}  // namespace

extern "C" boolean wav_locate(const uint8 *file, uint32 room, WavSamples *samples) {
    if (room < TAG_AND_LENGTH) return FALSE;
    const uint32 last_tag = room - TAG_AND_LENGTH;  // cannot wrap: room is at least 8
    for (uint32 at = 0; at <= last_tag; ++at) {
        const uint8 *p = file + at;
        if (p[0] != 'd' || p[1] != 'a' || p[2] != 't' || p[3] != 'a') continue;
        const uint32 length = le32(p + 4);
        const uint32 left = last_tag - at;  // bytes from the first sample to the end of the slot
        samples->offset = at + TAG_AND_LENGTH;
        samples->bytes = length < left ? length : left;
        return TRUE;
    }
    return FALSE;
}

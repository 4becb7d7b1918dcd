#include "lz4_block.h"

// A block is a run of sequences: a token (literal count in its high nibble, match length
// minus 4 in its low one), more length bytes when a nibble is 15, the literals, then a
// two-byte little-endian offset back into the output and the match. The last sequence has
// literals only and ends the input.
namespace {

constexpr uint32 MIN_MATCH = 4;
constexpr uint32 NIBBLE_MORE = 15;

// Adds the extra length bytes that follow a nibble of 15 (each 255 says another follows) to
// `length`, refusing a total above `limit`; the comparison is made before each addition, so
// the sum never wraps.
bool read_length(const uint8 *&ip, const uint8 *in_end, uint32 &length, uint32 limit) {
    for (;;) {
        if (ip == in_end) return false;
        uint32 more = *ip++;
        if (more > limit - length) return false;
        length += more;
        if (more != 255) return true;
    }
}

}  // namespace

extern "C" boolean lz4_block_decode(const uint8 *in, uint32 in_size, uint8 *out, uint32 capacity, uint32 *written) {
    const uint8 *ip = in;
    const uint8 *const in_end = in + in_size;
    uint8 *op = out;
    uint8 *const out_end = out + capacity;
    for (;;) {
        if (ip == in_end) return FALSE;  // no token: an empty input or a sequence cut short
        uint32 token = *ip++;

        uint32 literals = token >> 4;
        uint32 in_room = static_cast<uint32>(in_end - ip), out_room = static_cast<uint32>(out_end - op);
        uint32 limit = in_room < out_room ? in_room : out_room;
        if (literals > limit) return FALSE;
        if (literals == NIBBLE_MORE && !read_length(ip, in_end, literals, limit)) return FALSE;
        if (literals > static_cast<uint32>(in_end - ip)) return FALSE;  // the length bytes took room
        for (uint32 i = 0; i < literals; ++i) *op++ = *ip++;
        if (ip == in_end) {
            *written = static_cast<uint32>(op - out);
            return TRUE;
        }

        if (in_end - ip < 2) return FALSE;
        uint32 offset = ip[0] | static_cast<uint32>(ip[1]) << 8;
        ip += 2;
        if (offset == 0 || offset > static_cast<uint32>(op - out)) return FALSE;
        out_room = static_cast<uint32>(out_end - op);
        if (out_room < MIN_MATCH) return FALSE;
        uint32 length = token & NIBBLE_MORE;
        if (length > out_room - MIN_MATCH) return FALSE;
        if (length == NIBBLE_MORE && !read_length(ip, in_end, length, out_room - MIN_MATCH)) return FALSE;
        length += MIN_MATCH;
        // Byte by byte and forwards: a match may overlap what it is writing (offset 1 repeats
        // one byte), so each byte copied may be the source of a later one.
        const uint8 *match = op - offset;
        for (uint32 i = 0; i < length; ++i) *op++ = *match++;
    }
}

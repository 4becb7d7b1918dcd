// Decodes one LZ4 block: the raw block format that LZ4_compress_HC writes, without a frame.
// The boot program unpacks the flash image with it; it builds for the host too, where the
// tests round-trip every piece and a fuzzer feeds it hostile input. Whatever the input, no
// byte is read outside it and none is written outside the output.
#ifndef LZ4_BLOCK_H
#define LZ4_BLOCK_H

#include "common_types.h"

extern "C" {
// Decodes the `in_size` bytes at `in` into at most `capacity` bytes at `out` and stores how
// many it wrote in `written`. FALSE, with `written` untouched, when the input is not a whole
// block that fits: a length that runs past the end of the input or of the output, a match
// offset of 0 or reaching before `out`, or input that ends inside a sequence.
boolean lz4_block_decode(const uint8 *in, uint32 in_size, uint8 *out, uint32 capacity, uint32 *written);
}

#endif

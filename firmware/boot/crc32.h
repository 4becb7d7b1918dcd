// CRC-32 as zlib, PNG and the `crc32` command compute it (reflected polynomial 0xEDB88320,
// register preset and result complemented), so a piece's check value can be compared with
// its file on the desk. Plain memory work: it builds for the host too.
#ifndef CRC32_H
#define CRC32_H

#include "common_types.h"

extern "C" {
// The CRC-32 of the `n` bytes at `data` following those that gave `crc` (0 before the first).
uint32 crc32_update(uint32 crc, const uint8 *data, uint32 n);
}

#endif

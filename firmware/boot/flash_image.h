// Reading the flash image (flash_layout.h): checking its table, unpacking a piece into its
// place, checking what lies there. Plain memory work on pointers it is given: the boot program
// passes the flash and SDRAM themselves, the host's tests and tools buffers of the same bytes.
#ifndef FLASH_IMAGE_H
#define FLASH_IMAGE_H

#include "common_types.h"
#include "flash_layout.h"

enum flash_status : uint32 {
    FLASH_OK = 0,
    FLASH_NO_TABLE,       // no table where it belongs: no flash image was written
    FLASH_TABLE_DAMAGED,  // the table's CRC-32 does not match: it was not written whole
    FLASH_OTHER_FORMAT,   // a table of another format than this boot program reads
    FLASH_TABLE_INVALID,  // an intact table that describes what cannot be loaded
    PIECE_MALFORMED,      // a piece's packed bytes do not unpack to exactly its size
    PIECE_CHECKSUM,       // what lies in SDRAM does not have the piece's CRC-32
};

#define FLASH_WHOLE_TABLE 0xFFFFFFFFu  // in `bad_piece`: the fault is not one piece's

extern "C" {
// Checks the table at `table`, where `room` bytes of flash may be read, before anything is
// unpacked: its magic, its CRC-32, its format, and that every piece lies in the image, is
// whole slots, goes word-aligned into the memory-image region of SDRAM (boot_memory.h)
// without overlapping another, and that the entry lies inside a piece. `bad_piece` names
// the piece at fault, or FLASH_WHOLE_TABLE.
flash_status flash_check_table(const uint8 *table, uint32 room, uint32 *bad_piece);

// Unpacks piece `n` of a checked table into the piece's `size` bytes at `destination`; every
// write stays inside them and every read inside the piece's packed bytes.
flash_status flash_unpack_piece(const uint8 *table, uint32 n, uint8 *destination);

// The CRC-32 of the piece's `size` bytes at `destination`, in `crc`, and whether it is the one
// the table holds.
flash_status flash_verify_piece(const uint8 *table, uint32 n, const uint8 *destination, uint32 *crc);
}

#endif

// The flash image: the boot program from address 0, then at FLASH_TABLE_OFFSET a table of the
// pieces the loader places in SDRAM, then each piece's packed bytes. The host's flash packer
// writes it and the boot program reads it, both through this header. Little-endian words.
//
// A piece is `size / slot_size` slots. Each slot is packed as a slot record and the LZ4 block
// (the raw block format, no frame) of the slot's `verbatim` first bytes followed by `doubled`
// 16-bit samples: unpacked, each sample is written twice (a stereo frame with equal channels)
// and the rest of the slot is zero. The syllable bank packs this way (a WAV header, mono
// samples written twice, zero padding); the kiosk image is one slot whose zero tail is its
// zero-initialised data; a slot that fits no pattern has `doubled` 0 and keeps every byte.
#ifndef FLASH_LAYOUT_H
#define FLASH_LAYOUT_H

#include "common_types.h"
#include "s3cev40.h"

#define FLASH_SIZE         ROM_SIZE    // the board's 2 MB flash in bank 0
#define FLASH_TABLE_OFFSET 0x4000      // the boot program's room before the table
#define FLASH_MAGIC        0x46526956  // "ViRF" in the first four bytes of the table
#define FLASH_FORMAT       1
#define FLASH_MAX_PIECES   16
#define FLASH_NAME_SIZE    16  // a piece's file name, zero-terminated within

// Offsets are counted from the table's first byte.
struct __attribute__((may_alias)) flash_piece {
    char name[FLASH_NAME_SIZE];
    uint32 address;      // where the piece goes in SDRAM
    uint32 size;         // its bytes there
    uint32 slot_size;    // `size` is a whole number of slots
    uint32 offset;       // of its packed bytes
    uint32 packed_size;  // bytes of slot records and blocks
    uint32 crc;          // CRC-32 of the `size` bytes as they lie in SDRAM
};

struct __attribute__((may_alias)) flash_header {
    uint32 magic;
    uint32 table_crc;  // CRC-32 of the header from `format` to its end
    uint32 format;
    uint32 piece_count;  // pieces[0 .. piece_count - 1]; the rest of the table is zero
    uint32 entry;        // main, inside one of the pieces
    uint32 data_size;    // bytes from the table's start to the end of the last packed piece
    flash_piece pieces[FLASH_MAX_PIECES];
};

#define FLASH_SLOT_RECORD_SIZE 12  // three words, read byte by byte: records are not aligned
struct flash_slot_record {
    uint32 verbatim;  // bytes kept as they are
    uint32 doubled;   // then 16-bit samples, each written twice
    uint32 packed;    // bytes of the LZ4 block that follows, which decodes to
                      // verbatim + 2 x doubled bytes
};

static_assert(sizeof(flash_piece) == 40 && sizeof(flash_header) == 24 + FLASH_MAX_PIECES * 40,
              "the table's layout is shared with the host's packer");
static_assert(FLASH_TABLE_OFFSET % 4 == 0 && FLASH_TABLE_OFFSET + sizeof(flash_header) < FLASH_SIZE);

#endif

#include "flash_image.h"
#include "boot_memory.h"
#include "crc32.h"
#include "lz4_block.h"

namespace {

constexpr uint32 CHECKED_FROM = 8;  // the table's CRC-32 covers it from `format` on
static_assert(__builtin_offsetof(flash_header, format) == CHECKED_FROM);

typedef uint16 __attribute__((may_alias)) aliased_uint16;
typedef uint32 __attribute__((may_alias)) aliased_uint32;

const flash_header &header_of(const uint8 *table) { return *reinterpret_cast<const flash_header *>(table); }

uint32 read_le32(const uint8 *p) {
    return p[0] | static_cast<uint32>(p[1]) << 8 | static_cast<uint32>(p[2]) << 16 | static_cast<uint32>(p[3]) << 24;
}

bool name_is_terminated(const char (&name)[FLASH_NAME_SIZE]) {
    if (name[0] == '\0') return false;
    for (char c : name)
        if (c == '\0') return true;
    return false;
}

// [address, address + size) inside the memory-image region, computed without wrapping.
bool in_load_region(uint32 address, uint32 size) {
    return address >= BOOT_LOAD_START && address < BOOT_LOAD_END && size <= BOOT_LOAD_END - address;
}

bool piece_is_sound(const flash_header &h, uint32 n) {
    const flash_piece &p = h.pieces[n];
    if (!name_is_terminated(p.name)) return false;
    if (p.size == 0 || p.slot_size == 0 || p.size % p.slot_size != 0) return false;
    // Every slot starts word-aligned, where the doubled samples are written a word at a time.
    if (p.address % 4 != 0 || (p.size != p.slot_size && p.slot_size % 4 != 0)) return false;
    if (!in_load_region(p.address, p.size)) return false;
    if (p.offset < sizeof(flash_header) || p.offset > h.data_size || p.packed_size > h.data_size - p.offset)
        return false;
    for (uint32 m = 0; m < n; ++m) {
        const flash_piece &q = h.pieces[m];
        if (p.address < q.address + q.size && q.address < p.address + p.size) return false;
    }
    return true;
}

// Turns the `count` samples at `p` (word-aligned) into frames of two equal samples, in place:
// from the last one down, so that no sample is overwritten before it is read.
void double_samples(uint8 *p, uint32 count) {
    const aliased_uint16 *in = reinterpret_cast<const aliased_uint16 *>(p);
    aliased_uint32 *out = reinterpret_cast<aliased_uint32 *>(p);
    for (uint32 k = count; k-- != 0;) {
        uint32 sample = in[k];
        out[k] = sample | sample << 16;
    }
}

void fill_zero(uint8 *p, uint32 n) {
    for (; n != 0 && (reinterpret_cast<__UINTPTR_TYPE__>(p) & 3) != 0; --n) *p++ = 0;
    aliased_uint32 *word = reinterpret_cast<aliased_uint32 *>(p);
    for (; n >= 16; n -= 16, word += 4) word[0] = word[1] = word[2] = word[3] = 0;
    for (; n >= 4; n -= 4) *word++ = 0;
    for (p = reinterpret_cast<uint8 *>(word); n != 0; --n) *p++ = 0;
}

// One slot from its record at `ip`, which advances past the record and its block.
bool unpack_slot(const uint8 *&ip, const uint8 *in_end, uint8 *slot, uint32 slot_size) {
    if (in_end - ip < FLASH_SLOT_RECORD_SIZE) return false;
    flash_slot_record r = {read_le32(ip), read_le32(ip + 4), read_le32(ip + 8)};
    ip += FLASH_SLOT_RECORD_SIZE;
    if (r.verbatim > slot_size || r.doubled > (slot_size - r.verbatim) / 4) return false;
    if (r.doubled != 0 && r.verbatim % 4 != 0) return false;
    if (r.packed > static_cast<uint32>(in_end - ip)) return false;
    uint32 decoded = r.verbatim + 2 * r.doubled, written = 0;
    if (!lz4_block_decode(ip, r.packed, slot, decoded, &written) || written != decoded) return false;
    ip += r.packed;
    double_samples(slot + r.verbatim, r.doubled);
    uint32 used = r.verbatim + 4 * r.doubled;
    fill_zero(slot + used, slot_size - used);
    return true;
}

}  // namespace

extern "C" flash_status flash_check_table(const uint8 *table, uint32 room, uint32 *bad_piece) {
    *bad_piece = FLASH_WHOLE_TABLE;
    if (room < sizeof(flash_header)) return FLASH_NO_TABLE;
    const flash_header &h = header_of(table);
    if (h.magic != FLASH_MAGIC) return FLASH_NO_TABLE;
    if (crc32_update(0, table + CHECKED_FROM, sizeof(flash_header) - CHECKED_FROM) != h.table_crc)
        return FLASH_TABLE_DAMAGED;
    if (h.format != FLASH_FORMAT) return FLASH_OTHER_FORMAT;
    if (h.piece_count == 0 || h.piece_count > FLASH_MAX_PIECES || h.data_size > room) return FLASH_TABLE_INVALID;
    bool entry_found = false;
    for (uint32 n = 0; n < h.piece_count; ++n) {
        if (!piece_is_sound(h, n)) {
            *bad_piece = n;
            return FLASH_TABLE_INVALID;
        }
        const flash_piece &p = h.pieces[n];
        if (h.entry >= p.address && h.entry - p.address < p.size) entry_found = true;
    }
    if (!entry_found || h.entry % 4 != 0) return FLASH_TABLE_INVALID;
    return FLASH_OK;
}

extern "C" flash_status flash_unpack_piece(const uint8 *table, uint32 n, uint8 *destination) {
    const flash_piece &p = header_of(table).pieces[n];
    const uint8 *ip = table + p.offset;
    const uint8 *const in_end = ip + p.packed_size;
    for (uint32 done = 0; done < p.size; done += p.slot_size)
        if (!unpack_slot(ip, in_end, destination + done, p.slot_size)) return PIECE_MALFORMED;
    return ip == in_end ? FLASH_OK : PIECE_MALFORMED;  // nothing left over: the records are all there were
}

extern "C" flash_status flash_verify_piece(const uint8 *table, uint32 n, const uint8 *destination, uint32 *crc) {
    const flash_piece &p = header_of(table).pieces[n];
    *crc = crc32_update(0, destination, p.size);
    return *crc == p.crc ? FLASH_OK : PIECE_CHECKSUM;
}

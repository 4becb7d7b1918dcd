// Runs from SDRAM, where the reset code copies it, on the supervisor stack.
#include "loader.h"
#include "boot_memory.h"
#include "boot_report.h"
#include "flash_image.h"

namespace {

const uint8 *const TABLE = reinterpret_cast<const uint8 *>(FLASH_TABLE_OFFSET);
constexpr uint32 TABLE_ROOM = FLASH_SIZE - FLASH_TABLE_OFFSET;

// A line put together on the stack; what does not fit is cut.
class Line {
public:
    Line() { text_[0] = '\0'; }
    Line &text(const char *s) {
        while (*s != '\0' && length_ < sizeof text_ - 1) text_[length_++] = *s++;
        text_[length_] = '\0';
        return *this;
    }
    Line &decimal(uint32 v) {
        char digits[11];
        char *p = digits + sizeof digits;
        *--p = '\0';
        do {
            *--p = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        return text(p);
    }
    Line &hex(uint32 v) {
        char digits[11];
        digits[0] = '0';
        digits[1] = 'x';
        for (int i = 0; i < 8; ++i) digits[2 + i] = "0123456789abcdef"[(v >> (28 - 4 * i)) & 0xF];
        digits[10] = '\0';
        return text(digits);
    }
    const char *c_str() const { return text_; }

private:
    char text_[240];
    uint32 length_ = 0;
};

const flash_header &header() { return *reinterpret_cast<const flash_header *>(TABLE); }

[[noreturn]] void stop(uint32 flashes, Line &reason) {
    reason.text(" [blink code ").decimal(flashes).text("]");
    boot_halt(flashes, reason.c_str());
}

[[noreturn]] void stop_at_table(flash_status status, uint32 bad_piece) {
    Line reason;
    switch (status) {
        case FLASH_NO_TABLE:
            reason.text("no flash image table at ")
                .hex(FLASH_TABLE_OFFSET)
                .text(": write build/image/flash.bin into the flash (docs/real-board.md)");
            break;
        case FLASH_TABLE_DAMAGED:
            reason.text("the flash image's table is damaged (its CRC-32 does not match): write flash.bin again");
            break;
        case FLASH_OTHER_FORMAT:
            reason.text(
                "the flash image's table is of another format than this boot program reads: "
                "write the whole flash.bin, its boot program included");
            break;
        default:
            if (bad_piece == FLASH_WHOLE_TABLE)
                reason.text("the flash image's table lists no pieces that can be loaded, or main outside them");
            else
                reason.text("piece ")
                    .decimal(bad_piece + 1)
                    .text(" of the flash image's table does not fit where it goes");
            reason.text(": make flash.bin again with kiosk-flashimage");
            break;
    }
    stop(BOOT_BLINK_TABLE, reason);
}

[[noreturn]] void stop_at_piece(uint32 n, flash_status status, uint32 crc) {
    const flash_piece &p = header().pieces[n];
    Line reason;
    reason.text(p.name).text(": ");
    if (status == PIECE_MALFORMED)
        reason.text("its packed bytes in the flash do not unpack to its ")
            .decimal(p.size)
            .text(" bytes: write flash.bin again");
    else
        reason.text("CRC-32 ")
            .hex(crc)
            .text(" at ")
            .hex(p.address)
            .text(" in SDRAM, ")
            .hex(p.crc)
            .text(" in the table: write flash.bin again; if this repeats, check the SDRAM");
    stop(BOOT_BLINK_FIRST_PIECE + n, reason);
}

uint8 *destination(const flash_piece &p) { return reinterpret_cast<uint8 *>(p.address); }

}  // namespace

extern "C" uint32 boot_load(void) {
    boot_puts("\nViRo boot: loading the flash image\n");
    uint32 bad_piece = 0;
    flash_status status = flash_check_table(TABLE, TABLE_ROOM, &bad_piece);
    if (status != FLASH_OK) stop_at_table(status, bad_piece);

    const flash_header &h = header();
    for (uint32 n = 0; n < h.piece_count; ++n) {
        const flash_piece &p = h.pieces[n];
        Line line;
        boot_puts(line.text("  ")
                      .text(p.name)
                      .text(": ")
                      .decimal(p.size)
                      .text(" bytes at ")
                      .hex(p.address)
                      .text("\n")
                      .c_str());
        status = flash_unpack_piece(TABLE, n, destination(p));
        if (status != FLASH_OK) stop_at_piece(n, status, 0);
    }
    // Read back only once every piece is in place, so that a piece written over another (an
    // address line the check at reset missed) shows as the other one's fault.
    for (uint32 n = 0; n < h.piece_count; ++n) {
        uint32 crc = 0;
        status = flash_verify_piece(TABLE, n, destination(h.pieces[n]), &crc);
        if (status != FLASH_OK) stop_at_piece(n, status, crc);
    }
    Line done;
    boot_puts(done.text("ViRo boot: ").decimal(h.piece_count).text(" pieces checked, starting the kiosk\n").c_str());
    return h.entry;
}

// Characters are taken as unsigned bytes (ISO 8859-1 lines carry codes above 0x7F), and the
// sums are kept unsigned so that a line of any length wraps instead of overflowing.
#include "line_number.h"

extern "C" int32 line_decimal(const char *line) {
    const char *p = line;
    boolean negative = FALSE;
    if (*p == '-') {
        negative = TRUE;
        ++p;
    }
    uint32 acc = 0;
    for (; *p; ++p) acc = acc * 10 + (static_cast<uint32>(static_cast<uint8>(*p)) - 48);
    if (negative) acc = 0u - acc;
    return static_cast<int32>(acc);
}

extern "C" uint32 line_hex(const char *line) {
    uint32 acc = 0;
    for (const char *p = line; *p; ++p) {
        uint32 c = static_cast<uint8>(*p);
        if (c >= 'A' && c <= 'F') acc = acc * 16 + c - 55;
        else if (c >= 'a' && c <= 'f') acc = acc * 16 + c - 87;
        else acc = acc * 16 + c - 48;
    }
    return acc;
}

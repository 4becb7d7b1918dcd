// The number a line of the serial console stands for, with the console's own arithmetic: every
// character counts, digit or not, and the sums wrap modulo 2^32. Plain memory work, so it
// builds for the host too.
#ifndef LINE_NUMBER_H
#define LINE_NUMBER_H

#include "common_types.h"

extern "C" {
// Decimal, with an optional leading "-": each character adds its code minus 48 to ten times
// the sum so far ("12\r" is 12 x 10 + 13 - 48 = 85; "" and "-" are 0).
int32 line_decimal(const char *line);
// Hexadecimal, no sign and no prefix: "A".."F" and "a".."f" count 10..15, any other character
// its code minus 48 ("0x10" is 0x4810).
uint32 line_hex(const char *line);
}

#endif

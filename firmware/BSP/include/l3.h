// The three-wire L3 bus to the codec, driven by hand on PB4 (mode), PB5 (clock) and PA9 (data).
#ifndef L3_H
#define L3_H

#include "common_types.h"

#define L3_ADDR_MODE 0
#define L3_DATA_MODE 1

extern "C" {
void L3_init(void);
void L3_putByte(uint8 byte, uint8 mode);
}

#endif

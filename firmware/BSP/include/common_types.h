// Fixed-width types and truth values shared by every firmware module.
// The firmware is freestanding: no standard headers, only the compiler's builtins.
#ifndef COMMON_TYPES_H
#define COMMON_TYPES_H

typedef unsigned char uint8;
typedef signed char int8;
typedef unsigned short uint16;
typedef signed short int16;
typedef unsigned int uint32;
typedef signed int int32;
typedef unsigned long long uint64;
typedef uint8 boolean;

#define TRUE  1
#define FALSE 0
#define ON    1
#define OFF   0

#ifndef NULL
#define NULL nullptr
#endif

static_assert(sizeof(uint16) == 2 && sizeof(uint32) == 4 && sizeof(uint64) == 8,
              "the register map relies on these widths");

#endif

// The firmware's register map and board map for the boot program's assembly. The headers hold
// preprocessor definitions only; their C types are left out and a register's name stands for
// its address instead of the volatile location C++ reads it through.
#ifndef BOOT_ASM_H
#define BOOT_ASM_H

#define COMMON_TYPES_H
#include "common_conf.h"
#include "s3cev40.h"
#undef S3C_REG
#define S3C_REG(address) (address)
#undef ISR_SLOT
#define ISR_SLOT(address) (address)

#include "boot_memory.h"

#define INTCON_NOT_VECTORED 0x4  // INTCON bit 2: 1 = the IRQ exception's own vector at 0x18
// The processor's internal memory with the cache off, up to the end of the cache's LRU area:
// where a handler may lie, as in SDRAM.
#define INTERNAL_SRAM_SIZE (CACHE_LRU_END + 1 - SP_START_ADDRESS)
#define MODE_MASK          0x1F
#define MODE_FIQ           0x11
#define I_BIT_F_BIT        0xC0

#endif

// The Embest S3CEV40 board around the processor: memory map, board devices, the RAM vector
// slots through which the resident boot program dispatches every exception and interrupt.
// clang-format off
#ifndef S3CEV40_H
#define S3CEV40_H

#include "common_types.h"
#include "s3c44b0x.h"

#define CPU   "S3C44B0X"
#define CLKIN 8000000

#define ROM_START_ADDRESS 0x00000000
#define ROM_END_ADDRESS   0x001FFFFF
#define ROM_SIZE          (ROM_END_ADDRESS - ROM_START_ADDRESS + 1)

#define DEVICES_START 0x01C00000
#define DEVICES_END   0x0BFFFFFF

// Seven-segment latch and keypad rows, on external banks set up by the boot program.
#define SEGS        (*(volatile uint8 *)0x02140000)
#define KEYPAD_ADDR ((volatile uint8 *)0x06000000)

#define RAM_START_ADDRESS 0x0C000000
#define RAM_END_ADDRESS   0x0C7FFFFF
#define RAM_SIZE          (RAM_END_ADDRESS - RAM_START_ADDRESS + 1)

#define SP_START_ADDRESS 0x10000000
#define SP_END_ADDRESS   0x100001FF
#define CACHE_LRU_START  0x10004000
#define CACHE_LRU_END    0x100047FF

#define KEYPAD_KEYDOWN_DELAY 30
#define KEYPAD_KEYUP_DELAY   100
#define PB_KEYDOWN_DELAY     30
#define PB_KEYUP_DELAY       100
#define TS_DOWN_DELAY        20

// RAM vector slots: one handler address per exception and per interrupt source.
// The slot of interrupt source n is at ISR_SOURCE_SLOTS + 4 * n.
#define ISR_STARTADDRESS 0x0C7FFF00
#define ISR_SOURCE_SLOTS (ISR_STARTADDRESS + 0x20)
#define ISR_SLOT(addr)   (*(void (*volatile *)(void))(addr))

#define pISR_RESET    ISR_SLOT(0x0C7FFF00)
#define pISR_UNDEF    ISR_SLOT(0x0C7FFF04)
#define pISR_SWI      ISR_SLOT(0x0C7FFF08)
#define pISR_PABORT   ISR_SLOT(0x0C7FFF0C)
#define pISR_DABORT   ISR_SLOT(0x0C7FFF10)
#define pISR_IRQ      ISR_SLOT(0x0C7FFF18)
#define pISR_FIQ      ISR_SLOT(0x0C7FFF1C)
#define pISR_ADC      ISR_SLOT(0x0C7FFF20)
#define pISR_RTC      ISR_SLOT(0x0C7FFF24)
#define pISR_UTXD1    ISR_SLOT(0x0C7FFF28)
#define pISR_UTXD0    ISR_SLOT(0x0C7FFF2C)
#define pISR_SIO      ISR_SLOT(0x0C7FFF30)
#define pISR_IIC      ISR_SLOT(0x0C7FFF34)
#define pISR_URXD1    ISR_SLOT(0x0C7FFF38)
#define pISR_URXD0    ISR_SLOT(0x0C7FFF3C)
#define pISR_TIMER5   ISR_SLOT(0x0C7FFF40)
#define pISR_TIMER4   ISR_SLOT(0x0C7FFF44)
#define pISR_TIMER3   ISR_SLOT(0x0C7FFF48)
#define pISR_TIMER2   ISR_SLOT(0x0C7FFF4C)
#define pISR_TIMER1   ISR_SLOT(0x0C7FFF50)
#define pISR_TIMER0   ISR_SLOT(0x0C7FFF54)
#define pISR_UERR01   ISR_SLOT(0x0C7FFF58)
#define pISR_WDT      ISR_SLOT(0x0C7FFF5C)
#define pISR_BDMA1    ISR_SLOT(0x0C7FFF60)
#define pISR_BDMA0    ISR_SLOT(0x0C7FFF64)
#define pISR_ZDMA1    ISR_SLOT(0x0C7FFF68)
#define pISR_ZDMA0    ISR_SLOT(0x0C7FFF6C)
#define pISR_TICK     ISR_SLOT(0x0C7FFF70)
#define pISR_PB       ISR_SLOT(0x0C7FFF74)
#define pISR_ETHERNET ISR_SLOT(0x0C7FFF78)
#define pISR_TS       ISR_SLOT(0x0C7FFF7C)
#define pISR_KEYPAD   ISR_SLOT(0x0C7FFF80)
#define pISR_USB      ISR_SLOT(0x0C7FFF84)

// Interrupt-controller bits of the board's external sources.
#define BIT_PB       (1u << 21)
#define BIT_ETHERNET (1u << 22)
#define BIT_TS       (1u << 23)
#define BIT_KEYPAD   (1u << 24)
#define BIT_USB      (1u << 25)

// Bits of EXTINTPND for the sources behind EINT4..EINT7.
#define BIT_RIGHTPB    (1u << 3)
#define BIT_LEFTPB     (1u << 2)
#define BIT_IDE_INTRQ  (1u << 1)
#define BIT_IDE_DMACK  (1u << 0)

// Memory images placed by the loader before main runs; the firmware reads them in place.
#define WALLPAPER_BASE      0x0C150000
#define WALLPAPER_SLOT      0x10000
#define WALLPAPER_COUNT     5
#define SYLLABLE_BANK_BASE  0x0C200000
#define SYLLABLE_SLOT_SIZE  0x8000
#define SYLLABLE_BANK_SLOTS 182

#endif
// clang-format on

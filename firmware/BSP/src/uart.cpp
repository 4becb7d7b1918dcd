// UART0 serial console, polled through the FIFO status register: no interrupts, no buffering.
#include "uart.h"
#include "common_conf.h"
#include "line_number.h"
#include "power.h"
#include "s3c44b0x.h"
#include "system.h"

namespace {
constexpr uint32 UFSTAT_RX_COUNT = 0xF;
constexpr uint32 UFSTAT_RX_FULL = 1u << 8;
constexpr uint32 UFSTAT_TX_FULL = 1u << 9;
constexpr uint32 LINE_BUFFER = 256;  // uart0_getint/gethex: 255 characters and the terminator
static_assert(UART0_LINE_MAX + 1 == LINE_BUFFER);
}  // namespace

extern "C" void uart0_init(void) {
    power_on(UART0);
    PCONE = (PCONE & ~0x3Cu) | 0x28u;  // PE1 TxD0, PE2 RxD0
    PUPE = PUPE | 0x6u;
    UFCON0 = 1;  // FIFOs on
    UMCON0 = 0;
    ULCON0 = 3;  // 8N1
    UBRDIV0 = (mclk / 16 / UART0_BAUD_RATE - 1) & 0xFFFF;
    UCON0 = 5;  // receive and transmit by polling
}

extern "C" void uart0_putchar(char ch) {
    while (UFSTAT0 & UFSTAT_TX_FULL) {}
    UTXH0 = static_cast<uint8>(ch);
}

extern "C" char uart0_getchar(void) {
    while (!(UFSTAT0 & (UFSTAT_RX_COUNT | UFSTAT_RX_FULL))) {}
    return static_cast<char>(URXH0 & 0xFF);
}

extern "C" void uart0_puts(const char *s) {
    while (*s) uart0_putchar(*s++);
}

extern "C" void uart0_putint(int32 i) {
    char buf[12];
    char *p = buf + sizeof buf - 1;
    *p = '\0';
    if (i >= 0) {
        do {
            *--p = static_cast<char>('0' + i % 10);
            i /= 10;
        } while (i != 0);
    } else {
        // Digits from the negative remainders: never negated, so -2147483648 prints too.
        do {
            *--p = static_cast<char>('0' - i % 10);
            i /= 10;
        } while (i != 0);
        *--p = '-';
    }
    uart0_puts(p);
}

extern "C" void uart0_puthex(uint32 i) {
    char buf[9];
    char *p = buf + sizeof buf - 1;
    *p = '\0';
    do {
        uint32 c = i & 0xF;
        *--p = static_cast<char>(c <= 9 ? '0' + c : 'a' + c - 10);
        i >>= 4;
    } while (i != 0);
    uart0_puts(p);
}

// Stores at most UART0_LINE_MAX characters; the rest of a longer line, up to its line feed,
// is read and dropped so that the next read starts on the next line.
extern "C" void uart0_gets(char *s) {
    uint32 n = 0;
    for (;;) {
        char c = uart0_getchar();
        if (c == '\n') break;
        if (n < UART0_LINE_MAX) s[n++] = c;
    }
    s[n] = '\0';
}

extern "C" int32 uart0_getint(void) {
    char line[LINE_BUFFER];
    uart0_gets(line);
    return line_decimal(line);
}

extern "C" uint32 uart0_gethex(void) {
    char line[LINE_BUFFER];
    uart0_gets(line);
    return line_hex(line);
}

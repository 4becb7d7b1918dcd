// UART0 serial console, polled.
#ifndef UART_H
#define UART_H

#include "common_types.h"

// Longest line uart0_gets stores, terminator excluded; the rest of a longer line is dropped.
#define UART0_LINE_MAX 255

extern "C" {
void uart0_init(void);
void uart0_putchar(char ch);
char uart0_getchar(void);
void uart0_puts(const char *s);
void uart0_putint(int32 i);
void uart0_puthex(uint32 i);
void uart0_gets(char *s);
int32 uart0_getint(void);
uint32 uart0_gethex(void);
}

#endif

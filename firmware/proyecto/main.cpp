// Entry point of the board image.
#include "system.h"
#include "uart.h"

extern "C" [[noreturn]] void main(void) {
    sys_init();
    uart0_init();
    for (;;) {}
}

// The administrator's dialogue on the serial console: set the clock's date and time, show or
// hide each picture. Numbers are read as typed and taken to their low 8 bits.
#include "proyecto.h"

#include "exhibition_content.h"
#include "rtc.h"
#include "uart.h"

namespace {

const char *const WRONG_OPTION = " Opci\xF3n incorrecta.Vuelve a introducir el n\xBA.\n";

uint8 readNumber() { return static_cast<uint8>(uart0_getint() & 0xFF); }

// The administrator is not asked for the day of the week: it is worked out from the date
// (Sunday 1 .. Saturday 7, the clock's convention), so the clock holds a consistent record.
// A date out of range gets Sunday.
uint8 dayOfWeek(uint8 mday, uint8 mon, uint8 year) {
    if (mon < 1 || mon > 12 || mday < 1 || mday > 31 || year > 99) return 1;
    static const uint8 offset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    uint32 y = 2000u + year - (mon < 3 ? 1 : 0);
    uint32 d = (y + y / 4 - y / 100 + y / 400 + offset[mon - 1] + mday) % 7;  // 0 = Sunday
    return static_cast<uint8>(d + 1);
}

void setDateAndTime() {
    rtc_time_t rtc_time;
    uart0_puts("\nIntroduzca nueva fecha:\n");
    uart0_puts("  - Dia: ");
    rtc_time.mday = readNumber();
    uart0_puts("  - Mes: ");
    rtc_time.mon = readNumber();
    uart0_puts("  - A\xF1o (2 digitos): ");
    rtc_time.year = readNumber();
    uart0_puts("Introduzca nueva hora\n");
    uart0_puts("  - Hora: ");
    rtc_time.hour = readNumber();
    uart0_puts("  - Minuto: ");
    rtc_time.min = readNumber();
    uart0_puts("  - Segundo: ");
    rtc_time.sec = readNumber();
    rtc_time.wday = dayOfWeek(rtc_time.mday, rtc_time.mon, rtc_time.year);
    rtc_puttime(&rtc_time);
    rtc_open(isr_tick, 127);
}

struct Listed {
    const char *line;
    boolean *flag;
};
const Listed listed[5] = {
    {"\n 1 - " PIKACHU_CONSOLE_TITLE ":", &pikachu}, {"\n 2 - " ARBOL_CONSOLE_TITLE ":", &arbol},
    {"\n 3 - " HARRY_CONSOLE_TITLE ":", &harry},     {"\n 4 - " MAPA_CONSOLE_TITLE ":", &mapa},
    {"\n 5 - " PADRINO_CONSOLE_TITLE ":", &padrino},
};

void changePictures() {
    int cuadro = 0;
    do {
        uart0_puts("\nListado de cuadros disponibles\n");
        for (const Listed &l : listed) {
            uart0_puts(l.line);
            uart0_puts(*l.flag ? " Mostrando\n" : " Oculto\n");
        }
        uart0_puts("\n 6 - Volver atr\xE1s");
        cuadro = readNumber();
        if (cuadro >= 1 && cuadro <= 5) {
            boolean *flag = listed[cuadro - 1].flag;
            *flag = *flag == 0 ? 1 : 0;
        } else if (cuadro != 6) {
            uart0_puts(WRONG_OPTION);
        }
    } while (cuadro != 6);
}

}  // namespace

extern "C" void menuAdmin(void) {
    int fin = 0;
    while (fin == 0) {
        uart0_puts("  - Menu de administraci\xF3n: \n");
        uart0_puts("  - 1 - Actualizar la fecha y la hora: \n");
        uart0_puts("  - 2 - Cambiar estado de cuadros: \n");
        uart0_puts("  - 4 - Salir: \n");
        int opt = readNumber();
        if (opt == 2) changePictures();
        else if (opt == 4) fin = 1;
        else if (opt == 1) setDateAndTime();
        else uart0_puts(WRONG_OPTION);
    }
}
